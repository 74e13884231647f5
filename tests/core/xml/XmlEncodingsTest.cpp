// Management files keep their encoding and prolog through an update.
#include <gtest/gtest.h>

#include "Cp932.h"
#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/xml/XmlDrivers.h"
#include "core/xml/XmlEncodings.h"

namespace orvo {
namespace {

using test::RecordingHandler;

// Updates `path`, replacing the text of every <v> element by `value`.
bool SetValues(const std::string& path, const std::string& value, XmlResult& result) {
    RecordingHandler h(path);
    h.onBegin = [&value](XmlNode n) { return !n.NameIs("v") || n.SetText(value); };
    return UpdateXmlFile(path, h, &result);
}

std::string ReadValue(const std::string& path) {
    RecordingHandler h(path);
    std::string value;
    h.onBegin = [&value](XmlNode n) {
        if (n.NameIs("v")) value = n.Text();
        return true;
    };
    EXPECT_TRUE(ReadXmlFile(path, h));
    return value;
}

TEST(XmlEncodings, ShiftJisSpellingsReadAsCp932) {
    EXPECT_TRUE(ShiftJisReadsAsCp932());
}

// Each file is updated with a new value for <v>; the result must equal `after` byte for byte:
// the same encoding and prolog, indentation between elements gone, everything else as it was.
TEST(XmlEncodings, UpdateKeepsEncodingPrologAndUntouchedBytes) {
    // ① ㈱ ～ 髙(FB FC) and a user-defined character (F0 40) in CP932.
    const std::string sjisText = "\x87\x40\x87\x8A\x81\x60\xFB\xFC\xF0\x40";
    const std::string sjisProlog =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"no\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"TSUR_D01.XSL\"?>\n"
        "<!DOCTYPE SURV_DATA SYSTEM \"TSUR_D01.DTD\">\n";
    const std::string utf8Prolog =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?>\n"
        "<!DOCTYPE r SYSTEM \"r.dtd\">\n";
    const std::string utf16Body = "<r><k>①㈱～&amp;</k><v>新</v></r>\n";
    struct Case {
        const char* name;
        std::string before;
        std::string value;  // UTF-8
        std::string after;
        std::string valueRead;  // what a reader sees afterwards (UTF-8)
    };
    const Case cases[] = {
        {"Shift_JIS holding CP932 characters",
         sjisProlog + "<SURV_DATA>\r\n  <k>" + sjisText + " &amp; x</k>\r\n  <v>old</v>\r\n" +
             "</SURV_DATA>\r\n",
         "地籍201704-01 ①",
         sjisProlog + "<SURV_DATA><k>" + sjisText + " &amp; x</k><v>\x92\x6E\x90\xD0" +
             "201704-01 \x87\x40</v></SURV_DATA>\n",
         "地籍201704-01 ①"},
        {"lower-case spelling", "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\n<r><v/></r>\n",
         "髙", "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\n<r><v>\xFB\xFC</v></r>\n", "髙"},
        {"SJIS spelling", "<?xml version=\"1.0\" encoding=\"SJIS\"?>\n<r><v/></r>\n", "㈱",
         "<?xml version=\"1.0\" encoding=\"SJIS\"?>\n<r><v>\x87\x8A</v></r>\n", "㈱"},
        {"character outside Shift_JIS becomes a reference",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r><v/></r>\n", "é①",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r><v>&#233;\x87\x40</v></r>\n", "é①"},
        {"UTF-8 with prolog", utf8Prolog + "<r>\n  <v>旧</v>\n</r>\n", "新 & <x>",
         utf8Prolog + "<r><v>新 &amp; &lt;x&gt;</v></r>\n", "新 & <x>"},
        {"UTF-8 with byte order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n <v/>\n</r>", "①",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><v>①</v></r>\n", "①"},
        {"no declaration: UTF-8, declaration added without encoding", "<r>\n <v>旧</v>\n</r>", "新",
         "<?xml version=\"1.0\"?>\n<r><v>新</v></r>\n", "新"},
        {"UTF-16 without declaration", "\xFF\xFE" + test::ToUtf16("<r>\n <v>旧</v>\n</r>\n", false),
         "新",
         "\xFF\xFE" + test::ToUtf16(
                          "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><v>新</v></r>\n", false),
         "新"},
        {"UTF-16",
         "\xFF\xFE" + test::ToUtf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>\r\n <k>①㈱～"
                                    "&amp;</k>\r\n <v>旧</v>\r\n</r>\r\n",
                                    false),
         "新",
         "\xFF\xFE" +
             test::ToUtf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + utf16Body, false),
         "新"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string path = dir / "file.xml";
        test::WriteFile(path, c.before);
        XmlResult result;
        ASSERT_TRUE(SetValues(path, c.value, result)) << result.diagnostics;
        EXPECT_EQ(c.after, test::ReadFile(path));
        EXPECT_EQ(c.valueRead, ReadValue(path));
    }
}

// A Shift_JIS file the handler does not change comes back byte for byte once it has no
// indentation; the NEC-selected form of a character (ED 40) comes back in its Windows form.
TEST(XmlEncodings, UnchangedShiftJisFileRoundTrips) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
        "<!DOCTYPE SURV_DATA SYSTEM \"TSUR_D01.DTD\">\n"
        "<SURV_DATA><a x=\"\x87\x40&amp;&quot;\">\x87\x40\x87\x8A\x81\x60\xFB\xFC\xF0\x40\xF9\xFC"
        "</a><b>\xED\x40</b></SURV_DATA>\n";
    test::TempFolder dir;
    const std::string path = dir / "SURVEY.XML";
    test::WriteFile(path, file);
    RecordingHandler h(path);
    ASSERT_TRUE(UpdateXmlFile(path, h));
    std::string expected = file;
    expected.replace(expected.find("\xED\x40"), 2, "\xFA\x5C");
    EXPECT_EQ(expected, test::ReadFile(path));
}

}  // namespace
}  // namespace orvo
