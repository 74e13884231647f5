// The INDEX_D.XML reader and writer on real Shift_JIS files, through the real drivers and a
// real media session.
#include <gtest/gtest.h>

#include "Cp932.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/formats/IndexFileHandlers.h"
#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

const std::string kProlog =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"INDE_D04.XSL\"?>\n"
    "<!DOCTYPE gyomudata SYSTEM \"TIND_D04.DTD\">\n";

// The file as the writer saves it: the prolog as loaded, then the document element.
std::string IndexFile(const std::string& body) {
    return test::ToCp932(kProlog + body + "\n");
}

struct IndexCase {
    const char* name;
    std::string body;     // the document element as written to the medium (UTF-8)
    std::string read;     // the edition the reader yields; empty: the read step fails
    std::string edition;  // the session's index edition when the writer runs
    std::string written;  // the document element after the writer
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kBasic = "<基礎情報><適用要領基準>土木200805-01</適用要領基準></基礎情報>";
const std::string kBasicNew = "<基礎情報><適用要領基準>土木201603-01</適用要領基準></基礎情報>";

const IndexCase kIndexCases[] = {
    {"OldEditionBecomesNew",
     "<gyomudata DTD_version=\"04\">" + kBasic +
         "<業務件名等><業務名称>髙橋①～㈱</業務名称></業務件名等></gyomudata>",
     "土木200805-01", "土木200805-01",
     "<gyomudata DTD_version=\"04\">" + kBasicNew +
         "<業務件名等><業務名称>髙橋①～㈱</業務名称></業務件名等></gyomudata>"},
    // The white space between elements is gone afterwards: the file was saved.
    {"NewEditionIsWrittenAgain",
     "<gyomudata>\r\n\t<基礎情報>\r\n\t\t<適用要領基準>土木201603-01</適用要領基準>\r\n\t"
     "</基礎情報>\r\n</gyomudata>",
     "土木201603-01", "土木201603-01", "<gyomudata>" + kBasicNew + "</gyomudata>"},
    {"DirectlyUnderTheDocumentElement",
     "<gyomudata><適用要領基準>土木200805-01</適用要領基準></gyomudata>", "土木200805-01",
     "土木200805-01", "<gyomudata><適用要領基準>土木201603-01</適用要領基準></gyomudata>"},
    {"NamesIgnoreAsciiCase", "<GyomuData>" + kBasic + "</GyomuData>", "土木200805-01",
     "土木200805-01", "<GyomuData>" + kBasicNew + "</GyomuData>"},
    {"UnderAnotherElementIsNotReached",
     "<gyomudata><業務件名等><適用要領基準>土木200805-01</適用要領基準></業務件名等></gyomudata>",
     "", "土木200805-01",
     "<gyomudata><業務件名等><適用要領基準>土木200805-01</適用要領基準></業務件名等></gyomudata>"},
    {"CommentBeforeTheEditionEndsTheWalk",
     "<gyomudata><基礎情報><!--版--><適用要領基準>土木200805-01</適用要領基準></基礎情報>"
     "</gyomudata>",
     "", "土木200805-01",
     "<gyomudata><基礎情報><!--版--><適用要領基準>土木200805-01</適用要領基準></基礎情報>"
     "</gyomudata>"},
    {"EmptyEditionFailsTheRead",
     "<gyomudata><基礎情報><適用要領基準> </適用要領基準></基礎情報></gyomudata>", "",
     "土木200805-01", "<gyomudata>" + kBasicNew + "</gyomudata>"},
    {"LastEditionReachedWins",
     "<gyomudata><基礎情報><適用要領基準>土木201603-01</適用要領基準>"
     "<適用要領基準>土木209912-01</適用要領基準></基礎情報></gyomudata>",
     "土木209912-01", "土木201603-01",
     "<gyomudata><基礎情報><適用要領基準>土木201603-01</適用要領基準>"
     "<適用要領基準>土木201603-01</適用要領基準></基礎情報></gyomudata>"},
    // An edition the table does not know has no new edition; the medium keeps its own.
    {"UnknownEditionIsKept",
     "<gyomudata><基礎情報><適用要領基準>土木209912-01</適用要領基準></基礎情報></gyomudata>",
     "土木209912-01", "土木209912-01",
     "<gyomudata><基礎情報><適用要領基準>土木209912-01</適用要領基準></基礎情報></gyomudata>"},
};

class IndexFileHandlersTest : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexFileHandlersTest, ReadsAndWritesTheEdition) {
    const IndexCase& c = GetParam();
    test::TempFolder dir;
    const std::string path = dir / "INDEX_D.XML";
    const std::string original = IndexFile(c.body);
    test::WriteFile(path, original);
    test::ScriptedPrompt prompt;

    CMediaSession readSession(RealFileSystem(), prompt);
    CIndexFileReader reader(&readSession, path);
    XmlResult result;
    ASSERT_TRUE(ReadXmlFile(path, reader, &result)) << result.diagnostics;
    EXPECT_EQ(!c.read.empty(), reader.CheckResult());
    EXPECT_EQ(c.read, readSession.GetIndexEdition());
    EXPECT_EQ(original, test::ReadFile(path)) << "a read must not touch the file";

    CMediaSession writeSession(RealFileSystem(), prompt);
    writeSession.SetIndexEdition(c.edition);
    CIndexFileWriter writer(&writeSession, path);
    ASSERT_TRUE(UpdateXmlFile(path, writer, &result)) << result.diagnostics;
    EXPECT_TRUE(writer.CheckResult());
    EXPECT_EQ(test::FromCp932(IndexFile(c.written)), test::FromCp932(test::ReadFile(path)));
    EXPECT_EQ(IndexFile(c.written), test::ReadFile(path)) << "bytes differ";
    EXPECT_TRUE(prompt.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexFileHandlersTest, testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IndexFileHandlers, MissingFileFailsBothAndCreatesNothing) {
    test::TempFolder dir;
    const std::string path = dir / "INDEX_D.XML";
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    session.SetIndexEdition("土木200805-01");
    CIndexFileReader reader(&session, path);
    EXPECT_FALSE(ReadXmlFile(path, reader));
    CIndexFileWriter writer(&session, path);
    EXPECT_FALSE(UpdateXmlFile(path, writer));
    EXPECT_FALSE(test::Exists(path));
}

}  // namespace
}  // namespace orvo
