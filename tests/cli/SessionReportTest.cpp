// The report of `inspect` from a session filled by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "DisplayWidth.h"
#include "ScriptedPrompt.h"
#include "SessionReport.h"
#include "core/model/MediaSession.h"

namespace orvo {
namespace {

// Checks the two renderings of a session: SessionToJson with DumpJson for programs, and
// SessionToText for people. The fixture sets the state by direct calls, so "/m/" is only a string
// here and no medium is read. It holds two areas and one row in each, with the second row
// unmarked, so both renderings have a registered and an excluded row to show.
class SessionReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.SetFolderPath("/m/");
        session.SetIndexEdition("土木200805-01");
        session.SetSurveyEdition("地籍201604-01");
        session.AddAreaName(2, "①南～");
        session.AddAreaFolder(2, "SURVEY/TISEKI/WORK/F1PROC_2");
        session.AddAreaName(10, "㈱北");
        session.AddAreaFolder(10, "SURVEY/TISEKI/WORK/F1PROC_10");
        session.AddDeliverable("/m/SURVEY/TISEKI/WORK/F1PROC_2/TF2H1001.PDF", 2, "", "副題①");
        // The path is longer than 80 columns, which gives the width check below something to cut.
        session.AddDeliverable("/m/" + std::string(80, 'x') + "/x.jpg", 10, "", "x.jpg");
        // SetMark counts from 0, so 1 is the second row, reported as row 2.
        session.SetMark({1}, false);
        // Both rows were added with an empty registered name. This call, made after the marks are
        // set, gives the first TF2H1001.PDF and leaves the unmarked one empty.
        session.RebuildRegisteredNames();
    }
    test::ScriptedPrompt prompt;
    CMediaSession session{RealFileSystem(), prompt};
};

TEST_F(SessionReportTest, JsonHoldsTheStateAreasInListOrderAndRows) {
    nlohmann::ordered_json j = SessionToJson(session);
    EXPECT_EQ(j["folder"], "/m/");
    EXPECT_EQ(j["indexEdition"], "土木200805-01");
    EXPECT_EQ(j["surveyEdition"], "地籍201604-01");
    EXPECT_EQ(j["guidelineText"],
              "＞納品媒体の状態は「地籍201604-01」です。「地籍201704-01」への変換を行います。");
    EXPECT_EQ(j["registrationText"], "＞測量標の設置状況写真の成果の追加・削除が可能です。");
    EXPECT_EQ(j["convertEnabled"], true);
    EXPECT_EQ(j["registrationEnabled"], true);
    ASSERT_EQ(j["areas"].size(), 2u);
    // Area 10 comes before area 2 although it was added later. ordered_json compares members in
    // sequence, so the order of the keys is checked too.
    EXPECT_EQ(j["areas"][0],
              (nlohmann::ordered_json{{"areaNo", 10},
                                      {"areaCode", "0"},
                                      {"areaName", "㈱北"},
                                      {"recordFolderPath", "SURVEY/TISEKI/WORK/F1PROC_10"}}));
    EXPECT_EQ(j["areas"][1]["areaNo"], 2);
    ASSERT_EQ(j["deliverables"].size(), 2u);
    EXPECT_EQ(j["deliverables"][0],
              (nlohmann::ordered_json{{"row", 1},
                                      {"toRegister", true},
                                      {"sourcePath", "/m/SURVEY/TISEKI/WORK/F1PROC_2/TF2H1001.PDF"},
                                      {"areaNo", 2},
                                      {"registeredName", "TF2H1001.PDF"},
                                      {"subtitle", "副題①"}}));
    EXPECT_EQ(j["deliverables"][1]["row"], 2);
    EXPECT_EQ(j["deliverables"][1]["toRegister"], false);
    EXPECT_EQ(j["deliverables"][1]["registeredName"], "");
}

TEST_F(SessionReportTest, JsonIsUtf8AndSurvivesForeignBytes) {
    session.AddDeliverable("/m/\x83\x65.pdf", 2, "", "\x83\x65.pdf");  // Shift_JIS bytes
    // The byte 0x83 cannot start a UTF-8 character, and the JSON library's dump throws on such
    // input by default. DumpJson has to put U+FFFD in its place, and the result must still parse
    // with all three rows.
    std::string text = DumpJson(SessionToJson(session));
    EXPECT_NE(text.find("\"subtitle\": \"副題①\""), std::string::npos);
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD
    EXPECT_EQ(nlohmann::ordered_json::parse(text)["deliverables"].size(), 3u);
}

TEST_F(SessionReportTest, TextShowsEveryPartAndFitsTheWidth) {
    std::string text = SessionToText(session, 80);
    for (const char* part :
         {"/m/", "土木200805-01", "地籍201604-01", "への変換を行います。", "追加・削除が可能です。",
          "㈱北", "F1PROC_10", "TF2H1001.PDF", "副題①", "対象外"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_LT(text.find("㈱北"), text.find("①南～"));
    // The tables below the summary fit in 80 columns.
    std::size_t tables = text.find("測量区域 (");
    // If the heading is not found, substr throws and the test fails, so the loop cannot pass by
    // checking nothing.
    std::istringstream in(text.substr(tables));
    for (std::string line; std::getline(in, line);) EXPECT_LE(DisplayWidth(line), 80) << line;
}

}  // namespace
}  // namespace orvo
