// Names and texts from a medium that hold terminal controls: a C1 CSI (U+009B), a carriage
// return and a right-to-left override. The human output shows them as escapes, the JSON
// output holds them as they are.
#include <cstdio>

#include "Cp932.h"
#include "RunFixture.h"

namespace orvo::test {
namespace {

using MediumTextRunTest = RunFixture;

// As the management files write them, as read, as shown.
constexpr const char* kMarkup = "&#x9b;2J&#13;&#x202e;";
constexpr const char* kRaw =
    "\xC2\x9B"
    "2J\r\xE2\x80\xAE";
constexpr const char* kShown = "\\x9b2J\\x0d\\u202e";

// Replaces the one occurrence of `from` in the file by `to`.
void Patch(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = ReadFile(path);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << from << " twice in " << path;
    WriteFile(path, bytes.replace(at, from.size(), to));
}

void ExpectNoRawControl(const std::string& output) {
    for (const char* raw : {"\xC2\x9B", "\r", "\xE2\x80\xAE"})
        EXPECT_EQ(output.find(raw), std::string::npos) << ::testing::PrintToString(raw) << " in\n"
                                                       << output;
}

// Area 10's name, the second photo of area 2 (its file name, which the row shows as its source)
// and that photo's subtitle hold the controls.
TEST_F(MediumTextRunTest, NamesInTablesAndPlanLinesAreEscapedAndJsonKeepsThem) {
    MediumContents layout = Cadastral();
    layout.areas[0].photoNames = {"TF2H1001.PDF", "TF2HNAME.PDF"};
    layout.areas[1].name = "AREANAME";
    const std::string medium = Medium("m", layout);
    const std::string record = medium + "SURVEY/TISEKI/WORK/F1PROC_2/";
    const std::string rawName = std::string("TF2H") + kRaw + "FDP.PDF";
    ASSERT_EQ(std::rename((record + "TF2HNAME.PDF").c_str(), (record + rawName).c_str()), 0);
    const std::string tsk = medium + "SURVEY/TISEKI/SURV_TSK.XML";
    Patch(tsk, "TF2HNAME.PDF", std::string("TF2H") + kMarkup + "FDP.PDF");
    Patch(tsk, ToCp932(PhotoSubtitle(layout.areas[0], 2)),
          ToCp932("副題") + kMarkup + ToCp932("逆順"));
    Patch(medium + "SURVEY/SURVEY.XML", "AREANAME", ToCp932("北") + kMarkup);
    const std::string rawSubtitle = std::string("副題") + kRaw + "逆順";

    const RunResult json = RunProgram({"inspect", medium, "--json"}, Options());
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = Json(json);
    ASSERT_EQ(j["deliverables"].size(), 3u) << json.out;
    EXPECT_EQ(j["deliverables"][1]["registeredName"], "TF2H1002.PDF");  // the name it is given
    EXPECT_EQ(j["deliverables"][1]["subtitle"], rawSubtitle);
    EXPECT_EQ(j["deliverables"][1]["sourcePath"], record + rawName);
    EXPECT_EQ(j["areas"][0]["areaName"], std::string("北") + kRaw);

    const RunResult text = RunProgram({"inspect", medium}, Options());
    ASSERT_EQ(text.status, 0) << text.err;
    for (const std::string& shown :
         {std::string("  副題") + kShown + "逆順  ", std::string("  北") + kShown + "  ",
          record + "TF2H" + kShown + "FDP.PDF\n"})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << " in\n" << text.out;
    ExpectNoRawControl(text.out + text.err);

    // Row 1 deleted, the named file renamed into its place.
    const RunResult plan =
        RunProgram({"convert", medium, "--unmark", "1", "--dry-run", "--json"}, Options());
    ASSERT_EQ(plan.status, 0) << plan.err;
    const nlohmann::json report = Json(plan);
    bool renamed = false;
    for (const nlohmann::json& op : report["plan"])
        renamed |= op["op"] == "rename" && op["from"] == record + rawName;
    EXPECT_TRUE(renamed) << plan.out;

    const RunResult planText =
        RunProgram({"convert", medium, "--unmark", "1", "--dry-run"}, Options());
    ASSERT_EQ(planText.status, 0) << planText.err;
    const std::string line =
        "  rename  " + record + "TF2H" + kShown + "FDP.PDF → " + record + "TF2H1001.PDF\n";
    EXPECT_NE(planText.out.find(line), std::string::npos) << planText.out;
    ExpectNoRawControl(planText.out + planText.err);
}

// An unsupported edition is quoted in the state line and in the error of `convert`.
TEST_F(MediumTextRunTest, EditionInTheErrorIsEscapedAndJsonKeepsIt) {
    MediumContents layout = Cadastral();
    layout.surveyEdition = "地籍EDITION";
    const std::string medium = Medium("m", layout);
    Patch(medium + "SURVEY/SURVEY.XML", "EDITION", kMarkup);
    const std::string state = std::string("＞非対応の納品媒体「地籍") + kRaw + "」です。";
    const std::string shownState = std::string("＞非対応の納品媒体「地籍") + kShown + "」です。";

    const RunResult json = RunProgram({"convert", medium, "--yes", "--json"}, Options());
    EXPECT_EQ(json.status, 3) << json.err;
    EXPECT_EQ(Json(json)["error"], state + " 変換できません。");

    const RunResult text = RunProgram({"convert", medium, "--yes"}, Options());
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.err.find("orvo-convert: " + medium + ": " + shownState + " 変換できません。\n"),
              std::string::npos)
        << text.err;
    ExpectNoRawControl(text.out + text.err);

    const RunResult inspect = RunProgram({"inspect", medium}, Options());
    EXPECT_NE(inspect.out.find(shownState), std::string::npos) << inspect.out;
    ExpectNoRawControl(inspect.out + inspect.err);
}

}  // namespace
}  // namespace orvo::test
