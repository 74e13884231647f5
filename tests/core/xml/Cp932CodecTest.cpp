// The table converter for CP932 converts every code as the system's iconv does, keeps
// libxml2's chunk conventions, and carries large documents through parse and save unchanged.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "Cp932.h"
#include "core/xml/Cp932Codec.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlEncodings.h"

namespace orvo {
namespace {

// `in` converted whole by the system's iconv (Cp932.h), or "ERR" when iconv refuses it.
std::string ByIconv(std::string (*convert)(std::string_view), const std::string& in) {
    // A refusal becomes a value, so that codec and iconv can be compared with ==. The sweeps below
    // convert at most two bytes or one character, which cannot yield the three letters ERR
    // themselves.
    try {
        return convert(in);
    } catch (const std::runtime_error&) {
        return "ERR";
    }
}

template <class Convert>
std::string ByCodec(Convert convert, const std::string& in) {
    // The largest growth is from one byte to three, a half-width katakana in UTF-8, so this room
    // is never used up and a full output cannot pass for a refused character. The extra 8 bytes
    // give an empty input a buffer too.
    std::string out(in.size() * 4 + 8, '\0');
    int inLen = static_cast<int>(in.size()), outLen = static_cast<int>(out.size());
    const int result = convert(reinterpret_cast<unsigned char*>(out.data()), &outLen,
                               reinterpret_cast<const unsigned char*>(in.data()), &inLen);
    // The converter replaces both lengths by the counts it wrote and consumed. A conversion that
    // returns 0 with input left over counts as refused as well.
    if (result != 0 || inLen != static_cast<int>(in.size())) return "ERR";
    out.resize(static_cast<std::size_t>(outLen));
    return out;
}

// Handles codes up to U+FFFF, where the sweep that uses it ends. For U+00A5 the middle branch
// gives 0xC0 | 2 = C2 and 0x80 | 0x25 = A5.
std::string Utf8(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(Cp932Codec, EveryCodeConvertsAsIconvConvertsIt) {
    ASSERT_TRUE(ShiftJisReadsAsCp932());
    int differences = 0;
    for (int first = 0; first < 256; ++first) {
        // -1 stands for no second byte, so each first byte is tried alone and then with all 256
        // followers, which covers lone lead bytes and pairs of single-byte characters as well.
        for (int second = -1; second < 256; ++second) {
            std::string bytes(1, static_cast<char>(first));
            if (second >= 0) bytes += static_cast<char>(second);
            const std::string expected = ByIconv(test::FromCp932, bytes);
            // The increment runs for each mismatch but only the first four are printed; the total
            // over both sweeps is checked at the end.
            if (ByCodec(Cp932ToUtf8, bytes) != expected && ++differences < 5)
                ADD_FAILURE() << "decoding " << std::hex << first << " " << second;
        }
    }
    for (unsigned cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        const std::string text = Utf8(cp);
        if (ByCodec(Utf8ToCp932, text) != ByIconv(test::ToCp932, text) && ++differences < 5)
            ADD_FAILURE() << "encoding U+" << std::hex << cp;
    }
    EXPECT_EQ(0, differences);
    // One-way mappings and user-defined characters, spelled out.
    EXPECT_EQ("\x5C", ByCodec(Utf8ToCp932, "\xC2\xA5"));          // U+00A5
    EXPECT_EQ("\x81\x5F", ByCodec(Utf8ToCp932, "\xEF\xBC\xBC"));  // U+FF3C
    EXPECT_EQ("\xEE\x80\x80", ByCodec(Cp932ToUtf8, "\xF0\x40"));  // gaiji to U+E000
    EXPECT_EQ("\xE9\xAB\x99", ByCodec(Cp932ToUtf8, "\xFB\xFC"));  // 髙
}

TEST(Cp932Codec, ChunkEndsFollowTheConverterConvention) {
    const struct {
        const char* what;
        bool decode;
        std::string in;
        int room;
        int result, consumed, written;
    } cases[] = {
        {"lead byte last", true, "A\x88", 16, -3, 1, 1},
        {"invalid trail byte", true, "AB\x81\x20", 16, -2, 2, 2},
        {"byte that is no character", true, "A\xA0", 16, -2, 1, 1},
        {"output full before a 3-byte character", true, "A\x88\x9F", 3, -1, 1, 1},
        {"all converted", true, "\x88\x9F\xB1", 16, 0, 3, 6},
        {"UTF-8 cut inside a character", false, "A\xE4\xBA", 16, -3, 1, 1},
        {"character CP932 lacks", false, "A\xC3\xA9Z", 16, -2, 1, 1},
        {"malformed UTF-8", false, "A\xC0\xAF", 16, -2, 1, 1},
        {"output full before a double-byte code", false, "A\xE4\xBA\x9C", 2, -1, 1, 1},
    };
    // Both counts stop at the last whole character: -3 means the input ends inside the next one,
    // -2 that it cannot be converted, -1 that it does not fit. With room for 3, A takes one byte
    // and the next character needs three, 4 in all, so one byte is consumed and one written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char out[16] = {};
        int outLen = c.room, inLen = static_cast<int>(c.in.size());
        const auto* in = reinterpret_cast<const unsigned char*>(c.in.data());
        const int result = c.decode ? Cp932ToUtf8(out, &outLen, in, &inLen)
                                    : Utf8ToCp932(out, &outLen, in, &inLen);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.consumed, inLen);
        EXPECT_EQ(c.written, outLen);
    }
    // Both counts start at 4, so the call without input has to reset them.
    int outLen = 4, inLen = 4;
    unsigned char out[4];
    EXPECT_EQ(0, Cp932ToUtf8(out, &outLen, nullptr, &inLen));
    EXPECT_EQ(0, outLen + inLen);
}

// Far larger than libxml2's input and output chunks, with double-byte characters on every
// possible chunk boundary: parsed text equals iconv's decoding and the save gives the bytes back.
TEST(Cp932Codec, LargeDocumentParsesAndSavesBackByteForByte) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += (i % 3) ? "\x88\x9F\xFB\xFC" : "\x87\x40\xB1x";
    // The declaration says Shift_JIS, yet 87 40 and FB FC are CP932 extensions, so the parse
    // depends on that name being read as CP932. The text is 40,000 pieces of 4 bytes, 160,000
    // bytes in all.
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r>" + text + "</r>\n";
    XmlResult result;
    const XmlDocument doc = XmlDocument::Parse(file, "large.xml", result);
    ASSERT_TRUE(doc) << result.diagnostics;
    EXPECT_EQ(ByIconv(test::FromCp932, text), doc.DocumentElement().Text());
    std::string saved;
    ASSERT_TRUE(doc.Serialize(saved, result)) << result.diagnostics;
    EXPECT_EQ(file, saved);
}

}  // namespace
}  // namespace orvo
