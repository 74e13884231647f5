// The SURVEY.XML reader and writer on real Shift_JIS files, through the real drivers and a
// real media session.
#include <gtest/gtest.h>

#include "Cp932.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/formats/SurveyFileHandlers.h"
#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

// Builds SURVEY.XML documents from small string helpers, writes each to a temporary folder and
// runs the reader or the writer over it through the drivers. Reader cases compare the session's
// edition and area list with a table; writer cases set the session's edition first and compare the
// saved file byte for byte. This prolog goes into input and expected output alike, so the writer
// has to carry the style sheet line and the DOCTYPE through a save unchanged.
const std::string kProlog =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"SURVEY01.XSL\"?>\n"
    "<!DOCTYPE SURVEY SYSTEM \"TSUR_D01.DTD\">\n";

// Takes the document element in UTF-8 and returns CP932 bytes ending in one line feed. Expected
// files are built here too, so that final line feed is part of what the writer must produce.
std::string SurveyFile(const std::string& body) {
    return test::ToCp932(kProlog + body + "\n");
}

// Must hold the same edition as kEd, which the cases built on it expect. It stands above
// kReaderCases because that table's initializers call Survey() while the globals are being set up,
// in order of definition.
const std::string kBasic = "<基礎情報><適用要領基準>地籍201604-01</適用要領基準></基礎情報>";

std::string Survey(const std::string& content) {
    return "<SURVEY DTD_version=\"01\">" + kBasic + content + "</SURVEY>";
}

// Both elements are written even for an empty argument, so a case that needs one of them missing
// spells out its markup by hand.
std::string Place(const std::string& no, const std::string& name) {
    return "<場所情報><測量区域番号>" + no + "</測量区域番号><測量区域名>" + name +
           "</測量区域名></場所情報>";
}

// A 測量情報; a null part is left out.
std::string Info(const char* no, const char* subClass, const char* folder) {
    std::string s = "<測量情報>";
    if (no) s += std::string("<測量区域No>") + no + "</測量区域No>";
    if (subClass) s += std::string("<地籍調査細区分>") + subClass + "</地籍調査細区分>";
    // Null and "" differ here: null omits the element, while "" writes an empty one.
    // IncompleteSurveyInfoSetsNoFolder uses both forms.
    if (folder)
        s += std::string("<地籍調査記録フォルダパス名>") + folder + "</地籍調査記録フォルダパス名>";
    return s + "</測量情報>";
}

constexpr char kDetail[] = "細部図根測量";
constexpr char kWork[] = "SURVEY/TISEKI/WORK/F1PROC_";

// The suffix ends the path, and the reader takes the area code from the path's last character:
// Folder("B") gives ".../F1PROC_B" and code "B".
std::string Folder(const std::string& suffix) {
    return kWork + suffix;
}

struct ReaderCase {
    const char* name;
    std::string body;
    // Empty when no edition is reached; the test then also expects CheckResult() to be false.
    std::string edition;             // the survey edition read
    std::vector<std::string> areas;  // "areaNo|areaCode|areaName|recordFolderPath", list order
};

// GoogleTest finds this overload through the namespace of ReaderCase and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Flattens each area into one string so that a mismatch shows all four fields at once. Empty
// fields keep their bars: an area 10 with only a name becomes "10||十区|".
std::vector<std::string> AreasOf(const CMediaSession& session) {
    std::vector<std::string> out;
    for (const CAreaData& a : session.areas().areas())
        out.push_back(std::to_string(a.areaNo) + "|" + a.areaCode + "|" + a.areaName + "|" +
                      a.recordFolderPath);
    return out;
}

const std::string kEd = "地籍201604-01";

// Numbers are read leniently: "abc" counts as 0 and " 12a" as 12, both valid, while -2 gives no
// area. The sub-class outlives its 測量情報 but the number does not. In
// SubClassCarriesIntoLaterSurveyInfo, the second entry inherits 細部図根測量 and gets its folder,
// whereas the fourth inherits 一筆地調査 from the third and adds nothing. A refused folder path does
// not create an area either, so 3 and 4 are absent from FolderPathsLeadingOutsideSetNoFolder.
const ReaderCase kReaderCases[] = {
    {"OneAreaWithFolder",
     Survey(Place("1", "髙橋①地区") + Info("1", kDetail, Folder("1").c_str())),
     kEd,
     {"1|1|髙橋①地区|" + Folder("1")}},
    // The 測量情報 adds "3 : " with its folder; the 場所情報 names it and keeps the folder.
    {"SurveyInfoBeforeItsPlace",
     Survey(Info("3", kDetail, Folder("3").c_str()) + Place("10", "十区") + Place("3", "三区")),
     kEd,
     {"10||十区|", "3|3|三区|" + Folder("3")}},
    {"SurveyInfoAloneGivesAnUnnamedArea",
     Survey(Info("7", kDetail, Folder("7").c_str())),
     kEd,
     {"7|7||" + Folder("7")}},
    {"NumbersOfLettersOrWithTrailingText",
     Survey(Place("abc", "零区") + Place(" 12a", "十二区")),
     kEd,
     {"0||零区|", "12||十二区|"}},
    // No name, no number, a negative number: no area. Values do not leak into the next one.
    {"IncompletePlaceAddsNoArea",
     Survey(Place("5", "") + "<場所情報><測量区域名>名無し</測量区域名></場所情報>" +
            Place("-2", "負区") + Place("1", "一区") +
            "<場所情報><測量区域番号>2</測量区域番号></場所情報>"),
     kEd,
     {"1||一区|"}},
    {"SameNumberTwiceKeepsTheLaterName",
     Survey(Place("4", "旧名") + Place("4", "新名")),
     kEd,
     {"4||新名|"}},
    {"DetailSurveyPrefixWithFurtherText",
     Survey(Info("1", "細部図根測量（ＴＳ法）", Folder("1").c_str()) +
            Info("2", "細部図根", Folder("2").c_str()) +
            Info("3", "一筆地調査", Folder("3").c_str())),
     kEd,
     {"1|1||" + Folder("1")}},
    {"SubClassCarriesIntoLaterSurveyInfo",
     Survey(Info("1", kDetail, Folder("1").c_str()) + Info("2", nullptr, Folder("2").c_str()) +
            Info("3", "一筆地調査", Folder("3").c_str()) + Info("4", nullptr, Folder("4").c_str())),
     kEd,
     {"1|1||" + Folder("1"), "2|2||" + Folder("2")}},
    {"SecondSurveyInfoReplacesTheFolder",
     Survey(Place("1", "一区") + Info("1", kDetail, Folder("1").c_str()) +
            Info("1", kDetail, Folder("B").c_str())),
     kEd,
     {"1|B|一区|" + Folder("B")}},
    // Without a number or a folder no folder is set; the pending number does not leak.
    {"IncompleteSurveyInfoSetsNoFolder",
     Survey(Place("1", "一区") + Info(nullptr, kDetail, Folder("1").c_str()) +
            Info("1", kDetail, "") + Info("2", kDetail, nullptr) +
            Info(nullptr, nullptr, Folder("2").c_str())),
     kEd,
     {"1||一区|"}},
    {"AreaCodeIsTheLastWholeCharacter",
     Survey(Info("1", kDetail, Folder("あ").c_str())),
     kEd,
     {"1|あ||" + Folder("あ")}},
    // A folder path must stay inside the medium.
    {"FolderPathsLeadingOutsideSetNoFolder",
     Survey(Place("1", "一区") + Info("1", kDetail, "../F1PROC_1") + Place("2", "二区") +
            Info("2", kDetail, "/abs/F1PROC_2") +
            Info("3", kDetail, "SURVEY/TISEKI/../../../F1PROC_3") +
            Info("4", kDetail, "SURVEY\\..\\..\\F1PROC_4")),
     kEd,
     {"1||一区|", "2||二区|"}},
    {"NamesIgnoreAsciiCase",
     "<survey>" + kBasic +
         "<測量情報><測量区域NO>1</測量区域NO><地籍調査細区分>細部図根測量</地籍調査細区分>"
         "<地籍調査記録フォルダパス名>" +
         Folder("1") + "</地籍調査記録フォルダパス名></測量情報></survey>",
     kEd,
     {"1|1||" + Folder("1")}},
    {"OtherDocumentElementReadsNothing",
     "<SURVEYS>" + kBasic + Place("1", "一区") + Info("1", kDetail, Folder("1").c_str()) +
         "</SURVEYS>",
     "",
     {}},
    // Value elements inside a wrapper of another name are not reached.
    {"WrapperElementsAreNotEntered",
     "<SURVEY><基礎情報><版><適用要領基準>地籍201604-01</適用要領基準></版></基礎情報>"
     "<場所情報><測量区域番号>1</測量区域番号><区域><測量区域名>一区</測量区域名></区域>"
     "</場所情報>" +
         Place("2", "二区") + "</SURVEY>",
     "",
     {"2||二区|"}},
};

class SurveyFileReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(SurveyFileReaderTest, ReadsEditionAndAreas) {
    const ReaderCase& c = GetParam();
    test::TempFolder dir;
    const std::string path = dir / "SURVEY.XML";
    const std::string original = SurveyFile(c.body);
    test::WriteFile(path, original);
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    CSurveyFileReader reader(&session, path);
    XmlResult result;
    // Success here means only that the file was parsed and walked. It holds even for
    // OtherDocumentElementReadsNothing, where the reader finds nothing to store.
    ASSERT_TRUE(ReadXmlFile(path, reader, &result)) << result.diagnostics;
    EXPECT_EQ(c.edition, session.GetSurveyEdition());
    EXPECT_EQ(c.areas, AreasOf(session));
    // The reader is satisfied only with both an edition and at least one area.
    // WrapperElementsAreNotEntered yields area 2 but no edition, so false is expected.
    EXPECT_EQ(!c.edition.empty() && !c.areas.empty(), reader.CheckResult());
    EXPECT_EQ(original, test::ReadFile(path)) << "a read must not touch the file";
    // Even a read whose CheckResult() is false must not put a question or message to the user.
    EXPECT_TRUE(prompt.shown().empty());
}

// The case name becomes part of the test name, so it must be unique and made of ASCII letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SurveyFileReaderTest, testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every 適用要領基準 directly inside SURVEY or 基礎情報 gets the new edition; those elsewhere
// (also inside 場所情報, which the reader enters) and everything else stay as they were.
std::string WriterFixture(const std::string& top, const std::string& basic) {
    // Fixed whatever the arguments are, so an edition rewritten in 版 or 場所情報 shows up as a
    // difference from the expected file.
    const std::string old = "<適用要領基準>地籍201604-01</適用要領基準>";
    // The area name holds characters such as ① and ㈱ that CP932 has beyond plain Shift_JIS, so
    // saving must use CP932 although the declaration says Shift_JIS.
    return "<SURVEY DTD_version=\"01\"><適用要領基準>" + top + "</適用要領基準><基礎情報>" +
           "<適用要領基準>" + basic + "</適用要領基準><版>" + old + "</版></基礎情報>" +
           "<場所情報>" + old + "<測量区域番号>1</測量区域番号><測量区域名>髙①～㈱</測量区域名>" +
           "</場所情報></SURVEY>";
}

TEST(SurveyFileWriter, RewritesOnlyTheEditionsOfSurveyAndBasicInformation) {
    const struct {
        std::string edition;  // the medium's survey edition
        std::string written;  // what the writer puts in its place
    } cases[] = {
        {"地籍201604-01", "地籍201704-01"},
        {"地籍201704-01", "地籍201704-01"},  // already new: written again
        {"山村201604-01", "山村201704-01"},
        {"地籍209912-01", "地籍209912-01"},  // unknown: the medium keeps its edition
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        test::TempFolder dir;
        const std::string path = dir / "SURVEY.XML";
        // Indented, so that the saved file shows it was rewritten.
        std::string body = WriterFixture(c.edition, c.edition);
        // The expected file lacks this white space. Without it, the rows whose edition maps to
        // itself, such as 地籍201704-01, would have identical input and output, and a writer that
        // saved nothing would pass.
        body.insert(body.find("<基礎情報>"), "\r\n\t");
        test::WriteFile(path, SurveyFile(body));
        test::ScriptedPrompt prompt;
        CMediaSession session(RealFileSystem(), prompt);

        // No reader runs here; the writer derives the new edition from the session, so it has to
        // be set before the update.
        session.SetSurveyEdition(c.edition);
        CSurveyFileWriter writer(&session, path);
        XmlResult result;
        ASSERT_TRUE(UpdateXmlFile(path, writer, &result)) << result.diagnostics;
        EXPECT_TRUE(writer.CheckResult());
        const std::string expected = SurveyFile(WriterFixture(c.written, c.written));
        // Compared as UTF-8 first for a legible failure message; the byte comparison after it
        // catches differences that decoding could hide.
        EXPECT_EQ(test::FromCp932(expected), test::FromCp932(test::ReadFile(path)));
        EXPECT_EQ(expected, test::ReadFile(path)) << "bytes differ";
    }
}

TEST(SurveyFileHandlers, MissingOrBrokenFileFailsAndStaysAsItWas) {
    test::TempFolder dir;
    const std::string missing = dir / "SURVEY.XML";
    const std::string broken = dir / "BROKEN.XML";
    // The SURVEY element is never closed, so the document is not well formed and parsing fails
    // before there is anything to save.
    const std::string brokenBytes = SurveyFile("<SURVEY>" + kBasic);
    test::WriteFile(broken, brokenBytes);
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    // A known edition gives the writer a value to write, so the failures below come from the files
    // and not from an empty session.
    session.SetSurveyEdition(kEd);
    for (const std::string& path : {missing, broken}) {
        CSurveyFileReader reader(&session, path);
        EXPECT_FALSE(ReadXmlFile(path, reader)) << path;
        CSurveyFileWriter writer(&session, path);
        EXPECT_FALSE(UpdateXmlFile(path, writer)) << path;
    }
    // An update must not create the file it failed to find.
    EXPECT_FALSE(test::Exists(missing));
    EXPECT_EQ(brokenBytes, test::ReadFile(broken));
}

}  // namespace
}  // namespace orvo
