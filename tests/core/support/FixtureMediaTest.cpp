// The fixture media are what every front-end test stands on: their XML must read through the
// core's own XML layer as CP932 with the values the builder was given.
#include <gtest/gtest.h>

#include <map>

#include "FixtureMedia.h"
#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/xml/XmlDrivers.h"

namespace orvo::test {
namespace {

// Element name -> texts of every element of that name, in document order.
std::map<std::string, std::vector<std::string>> ReadValues(const std::string& path) {
    std::map<std::string, std::vector<std::string>> values;
    RecordingHandler handler(path);
    handler.onBegin = [&](XmlNode node) {
        // Only leaves are recorded: an element with a child element is skipped and adds nothing
        // under its name.
        if (!node.FirstChildElement()) values[node.Name()].push_back(node.Text());
        return true;
    };
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a map. After a failed read the values gathered so far still go back.
    EXPECT_TRUE(ReadXmlFile(path, handler)) << path;
    return values;
}

TEST(FixtureMediaTest, WritesCp932XmlThatTheCoreReadsBack) {
    TempFolder temp;
    MediumContents layout;
    // The areas are out of numeric order (2, 10, 3) so that the checks below show the layout's
    // order being kept. An empty name asks for the generated one, and area 3 has no photos.
    layout.areas = {{2, "", 2, "PDF"}, {10, "㈱北～地区", 1, "JPG"}, {3, "", 0, "PDF"}};
    std::string error;
    ASSERT_TRUE(WriteMedium(layout, temp / "m/", &error)) << error;

    auto index = ReadValues(temp / "m/INDEX_D.XML");
    EXPECT_EQ(index["適用要領基準"], std::vector<std::string>{"土木200805-01"});

    auto survey = ReadValues(temp / "m/SURVEY/SURVEY.XML");
    EXPECT_EQ(survey["適用要領基準"], std::vector<std::string>{"地籍201604-01"});
    EXPECT_EQ(survey["測量区域名"],
              (std::vector<std::string>{"①第2地区～", "㈱北～地区", "①第3地区～"}));
    EXPECT_EQ(survey["地籍調査記録フォルダパス名"][1], "SURVEY/TISEKI/WORK/F1PROC_10");

    auto tsk = ReadValues(temp / "m/SURVEY/TISEKI/SURV_TSK.XML");
    // TF2H2001.PDF belongs to no photo of the layout and comes first. Area 2 then gives two names
    // numbered from 001, area 10 shows as the digit 0 in TF0H1001.JPG, and area 3 adds nothing.
    EXPECT_EQ(
        tsk["地籍調査成果ファイル名"],
        (std::vector<std::string>{"TF2H2001.PDF", "TF2H1001.PDF", "TF2H1002.PDF", "TF0H1001.JPG"}));
    EXPECT_EQ(tsk["地籍調査成果ファイル名副題"][3], "①測量標10-1～");
    EXPECT_EQ(tsk["作成ソフト"], std::vector<std::string>{layout.softwareName});

    // CP932 bytes (① is 87 40, ㈱ 87 8A), CRLF line ends, tab indentation.
    std::string raw = ReadFile(temp / "m/SURVEY/SURVEY.XML");
    // ReadValues sees decoded text and would accept another encoding just as well, so the raw
    // bytes are searched here.
    EXPECT_NE(raw.find("\x87\x40"), std::string::npos);
    EXPECT_NE(raw.find("\x87\x8A"), std::string::npos);
    EXPECT_NE(raw.find("?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"SURVEY01.XSL\"?>\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("\r\n\t<"), std::string::npos);
    EXPECT_EQ(raw.find("\n\n"), std::string::npos);

    EXPECT_EQ(ReadFile(temp / "m/SURVEY/TISEKI/WORK/F1PROC_10/TF0H1001.JPG"),
              PhotoContent(layout.areas[1], 1));
    EXPECT_TRUE(Exists(temp / "m/SURVEY/TISEKI/WORK/F1PROC_3"));
    for (const char* file : {"TIND_D01.DTD", "INDE_D04.XSL", "SURVEY/SURVEY01.XSL"})
        EXPECT_TRUE(Exists(temp / "m/" + file)) << file;
}

TEST(FixtureMediaTest, NamedPhotosAndAreasWithoutDetailSurvey) {
    TempFolder temp;
    MediumContents layout;
    // Area 1 names its photos and leaves a gap after 1001; area 2 only gives a count.
    layout.areas = {{.areaNo = 1, .photoNames = {"TF1H1001.PDF", "TF1H1004.PDF"}},
                    {.areaNo = 2, .photos = 3, .detailSurvey = false}};
    ASSERT_TRUE(WriteMedium(layout, temp / "m", nullptr));

    auto tsk = ReadValues(temp / "m/SURVEY/TISEKI/SURV_TSK.XML");
    EXPECT_EQ(tsk["地籍調査成果ファイル名"],
              (std::vector<std::string>{"TF2H2001.PDF", "TF1H1001.PDF", "TF1H1004.PDF",
                                        "TF2H1001.PDF", "TF2H1002.PDF", "TF2H1003.PDF"}));
    // Index 2 is TF1H1004.PDF: its title says 1-2, the place in photoNames, not the 4 of the file
    // name. PhotoContent below counts the same way.
    EXPECT_EQ(tsk["地籍調査成果ファイル名副題"][2], "①測量標1-2～");
    EXPECT_EQ(ReadFile(temp / "m/SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF"),
              PhotoContent(layout.areas[0], 2));
    EXPECT_FALSE(Exists(temp / "m/SURVEY/TISEKI/WORK/F1PROC_1/TF1H1002.PDF"));

    auto survey = ReadValues(temp / "m/SURVEY/SURVEY.XML");
    EXPECT_EQ(survey["地籍調査細区分"], (std::vector<std::string>{"細部図根測量", "一筆地調査"}));
}

TEST(FixtureMediaTest, LeavesOutTisekiOrSurvTskOnRequest) {
    TempFolder temp;
    MediumContents layout;
    layout.areas = {{1, "", 1, "PDF"}};
    layout.withSurvTsk = false;
    ASSERT_TRUE(WriteMedium(layout, temp / "a", nullptr));
    EXPECT_TRUE(Exists(temp / "a/SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF"));
    EXPECT_FALSE(Exists(temp / "a/SURVEY/TISEKI/SURV_TSK.XML"));

    // withSurvTsk is still false here. The second medium gets a folder of its own, so nothing
    // written for the first can be found in it.
    layout.withTiseki = false;
    ASSERT_TRUE(WriteMedium(layout, temp / "b", nullptr));
    EXPECT_TRUE(Exists(temp / "b/SURVEY/SURVEY.XML"));
    EXPECT_FALSE(Exists(temp / "b/SURVEY/TISEKI"));
}

TEST(FixtureMediaTest, ReportsWhatCannotBeWritten) {
    TempFolder temp;
    // A plain file where a parent folder is needed makes the write fail for root too, which
    // missing permissions would not.
    WriteFile(temp / "file", "x");
    MediumContents layout;
    std::string error;
    EXPECT_FALSE(WriteMedium(layout, temp / "file/m", &error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;

    layout.surveyEdition = "地籍\xF0\x9F\x98\x80";  // an emoji has no CP932 code
    EXPECT_FALSE(WriteMedium(layout, temp / "n", &error));
    // error is not cleared between the calls, so finding CP932 shows that the second failure set
    // its own message.
    EXPECT_NE(error.find("CP932"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvo::test
