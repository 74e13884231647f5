// `orvo-convert inspect` on fixture media.
#include <unistd.h>

#include "RunFixture.h"

namespace orvo::test {
namespace {

using InspectRunTest = RunFixture;

// Area 2 starts with three photos and area 10 with one. With the middle photo of area 2 deleted
// from disk but still registered, three rows remain.
TEST_F(InspectRunTest, JsonShowsTheMediumAsTheWindowLoadsIt) {
    MediumContents layout = Cadastral();
    // Cadastral() gives area 2 two photos. The third one supplies a row after the deleted file,
    // without which no renumbering would show.
    layout.areas[0].photos = 3;
    std::string medium = Medium("m", layout);
    // A registered file missing on disk: the rows after it are renumbered.
    ASSERT_EQ(::unlink((medium + "SURVEY/TISEKI/WORK/F1PROC_2/TF2H1002.PDF").c_str()), 0);

    RunResult r = RunProgram({"inspect", medium, "--json"}, Options());
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = Json(r);
    EXPECT_EQ(j["folder"], medium);
    EXPECT_EQ(j["indexEdition"], "土木200805-01");
    EXPECT_EQ(j["surveyEdition"], "地籍201604-01");
    EXPECT_EQ(j["guidelineText"],
              "＞納品媒体の状態は「地籍201604-01」です。「地籍201704-01」への変換を行います。");
    EXPECT_EQ(j["registrationText"], "＞測量標の設置状況写真の成果の追加・削除が可能です。");
    EXPECT_EQ(j["convertEnabled"], true);
    EXPECT_EQ(j["registrationEnabled"], true);
    // Sorted as the combo box sorts "10 : …" and "2 : …".
    EXPECT_EQ(j["areas"], nlohmann::json::parse(R"([
        {"areaNo": 10, "areaCode": "0", "areaName": "㈱北～地区",
         "recordFolderPath": "SURVEY/TISEKI/WORK/F1PROC_10"},
        {"areaNo": 2, "areaCode": "2", "areaName": "①第2地区～",
         "recordFolderPath": "SURVEY/TISEKI/WORK/F1PROC_2"}])"));
    // `medium` already ends in a slash, so paths are built by plain concatenation.
    std::string record = medium + "SURVEY/TISEKI/WORK/";
    nlohmann::json expected = nlohmann::json::array();
    // Rows follow the layout, area 2 before area 10, while the area list above is sorted as text
    // and puts 10 first.
    expected.push_back({{"row", 1},
                        {"toRegister", true},
                        {"sourcePath", record + "F1PROC_2/TF2H1001.PDF"},
                        {"areaNo", 2},
                        {"registeredName", "TF2H1001.PDF"},
                        {"subtitle", "①測量標2-1～"}});
    // The source path and subtitle still belong to the third photo, TF2H1003.PDF and 2-3. Only the
    // registered name moves up, to TF2H1002.PDF, to close the gap.
    expected.push_back({{"row", 2},
                        {"toRegister", true},
                        {"sourcePath", record + "F1PROC_2/TF2H1003.PDF"},
                        {"areaNo", 2},
                        {"registeredName", "TF2H1002.PDF"},
                        {"subtitle", "①測量標2-3～"}});
    // Numbering starts again at 1001 for this area, and the digit after TF is the area code 0, not
    // the area number 10.
    expected.push_back({{"row", 3},
                        {"toRegister", true},
                        {"sourcePath", record + "F1PROC_10/TF0H1001.JPG"},
                        {"areaNo", 10},
                        {"registeredName", "TF0H1001.JPG"},
                        {"subtitle", "①測量標10-1～"}});
    // Comparing the whole array also catches a surplus row, a wrong order or an unexpected key,
    // which checks of single fields would miss.
    EXPECT_EQ(j["deliverables"], expected);
}

TEST_F(InspectRunTest, PrintsTablesAndReportsAFolderWithoutMedium) {
    std::string medium = Medium("m");
    RunResult r = RunProgram({"inspect", medium}, Options());
    ASSERT_EQ(r.status, 0) << r.err;
    // The samples come from different parts of the text output: an edition, a state line, an area
    // name, a file name and a subtitle.
    for (const char* part :
         {"土木200805-01", "＞測量標の設置状況写真の成果の追加・削除が可能です。", "㈱北～地区",
          "TF0H1001.JPG", "①測量標2-2～"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    // An existing folder with nothing in it exits with 3, yet standard output must still parse as
    // JSON with empty values. The message goes to standard error, so it cannot spoil the JSON.
    MakeFolders(temp / "empty");
    RunResult none = RunProgram({"inspect", temp / "empty", "--json"}, Options());
    EXPECT_EQ(none.status, 3);
    nlohmann::json j = Json(none);
    EXPECT_EQ(j["surveyEdition"], "");
    EXPECT_EQ(j["convertEnabled"], false);
    EXPECT_EQ(j["areas"].size(), 0u);
    EXPECT_NE(none.err.find("納品媒体が見つかりません。"), std::string::npos) << none.err;
}

// Output that cannot be written (here a full disk) fails the run: a script never takes a
// cut-short report or plan for a whole one.
TEST_F(InspectRunTest, OutputThatCannotBeWrittenFails) {
    const std::string medium = Medium("m");
    RunOptions o = Options();
    // Opening /dev/full succeeds and only writes to it fail, so the program meets the error while
    // printing, possibly not before its buffer is flushed.
    o.outputTo = "/dev/full";
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"inspect", medium},
             std::vector<std::string>{"inspect", medium, "--json"},
             std::vector<std::string>{"convert", medium, "--dry-run", "--json"},
             std::vector<std::string>{"--help"},
         }) {
        RunResult r = RunProgram(args, o);
        EXPECT_EQ(1, r.status) << args[0];
        // Only standard output is redirected, so the message can still be read from the captured
        // standard error.
        EXPECT_NE(std::string::npos, r.err.find("標準出力に書き込めませんでした")) << r.err;
    }
}

}  // namespace
}  // namespace orvo::test
