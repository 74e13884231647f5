// `orvo-convert convert --dry-run` on fixture media: the plan against the real conversion of a
// second copy of the same medium, and the dry run's copy left exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "PlanReplay.h"
#include "RunFixture.h"
#include "TreeSnapshot.h"

namespace orvo::test {
namespace {

using DryRunTest = RunFixture;

// at() throws on a missing key, so a malformed report fails the test instead of passing as an
// empty plan. The order of the operations is kept. Either path may be empty; a write has no
// `from`.
std::vector<PlannedOp> PlanOf(const nlohmann::json& report) {
    std::vector<PlannedOp> plan;
    for (const nlohmann::json& op : report.at("plan"))
        plan.push_back({op.at("op").get<std::string>(), op.at("from").get<std::string>(),
                        op.at("to").get<std::string>()});
    return plan;
}

// The plan with paths in `from` (a medium folder) moved to `to`.
std::vector<PlannedOp> Rebased(std::vector<PlannedOp> plan, const std::string& from,
                               const std::string& to) {
    // With `from` "/t/a-dry/" and `to` "/t/a-real/", "/t/a-dry/X" becomes "/t/a-real/X". An empty
    // path does not start with `from` and stays empty. `plan` is a copy, so the caller's list is
    // unchanged.
    for (PlannedOp& op : plan)
        for (std::string* path : {&op.from, &op.to})
            if (path->starts_with(from)) *path = to + path->substr(from.size());
    return plan;
}

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// One conversion of the dry run's table: a medium, the edits, and a photo from outside added
// to an area last (`added`: its file name, "" none).
struct ReplayCase {
    const char* name;
    MediumContents layout;
    std::vector<std::string> edits;
    std::string added = {};
    int addedTo = 0;
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.name;
}

MediumContents OneArea(std::vector<std::string> photoNames) {
    MediumContents layout;
    layout.areas = {{1, "", 0, "PDF", std::move(photoNames)}};
    return layout;
}

class DryRunReplayTest : public RunFixture, public testing::WithParamInterface<ReplayCase> {
public:
    using RunFixture::Cadastral;
};

// The plan of `--dry-run --json` on one copy of a medium, then the real conversion of another:
// the dry run changes nothing, the plan replayed explains the outcome, and every file that
// leaves its path or is replaced is taken away by a step of its own.
TEST_P(DryRunReplayTest, PlanReplayedAgainstTheRealRun) {
    const ReplayCase& c = GetParam();
    std::vector<std::string> edits = c.edits;
    if (!c.added.empty()) {
        const std::string photo = temp / c.added;
        WriteFile(photo, "photo from outside: " + c.added);
        edits.insert(edits.end(), {"--add", std::to_string(c.addedTo) + ":" + photo});
    }
    const std::string dry = Medium("dry", c.layout);
    const std::string real = Medium("real", c.layout);
    const FileBytes dryBefore = TreeContents(dry, true);

    const RunResult planned =
        RunProgram(Args({"convert", dry, "--dry-run", "--json"}, edits), Options());
    ASSERT_EQ(0, planned.status) << planned.out << planned.err;
    const nlohmann::json report = Json(planned);
    EXPECT_EQ("planned", report["outcome"]);
    const std::vector<PlannedOp> plan = Rebased(PlanOf(report), dry, real);
    EXPECT_EQ(dryBefore, TreeContents(dry, true));  // not a byte, nor a lock or journal
    EXPECT_TRUE(Entries(tmp()).empty());            // nor a work folder
    for (const char* file :
         {"INDEX_D.XML", "TIND_D04.DTD", "SURVEY/SURVEY.XML", "SURVEY/TISEKI/SURV_TSK.XML"})
        EXPECT_NE(std::find(plan.begin(), plan.end(), PlannedOp{"write", "", real + file}),
                  plan.end())
            << file;

    const FileBytes realBefore = TreeContents(real);
    const Tree treeBefore = SnapshotTree(real);
    const RunResult converted = RunProgram(Args({"convert", real, "--yes"}, edits), Options());
    ASSERT_EQ(0, converted.status) << converted.out << converted.err;
    EXPECT_EQ("", PlanExplains(realBefore, plan, real, TreeContents(real)));
    EXPECT_EQ("", PlanAccountsForEveryFile(treeBefore, plan, real, SnapshotTree(real)));
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, DryRunReplayTest,
    testing::Values(
        ReplayCase{"nothing_edited", DryRunReplayTest::Cadastral(), {}},
        // TF2H1001.PDF deleted, TF2H1002.PDF takes its name.
        ReplayCase{"unmark", DryRunReplayTest::Cadastral(), {"--unmark", "1"}},
        // The file of the unmarked last row holds the name the first row's photo takes.
        ReplayCase{"unmarked_file_under_a_new_name",
                   OneArea({"TF1H1003.JPG", "TF1H1001.PDF", "TF1H1002.JPG"}),
                   {"--unmark", "3"}},
        // The same with that file's name in other letters, as media made on Windows have them.
        ReplayCase{"unmarked_file_under_a_new_name_in_other_case",
                   OneArea({"TF1H1003.JPG", "TF1H1001.PDF", "tf1h1002.jpg"}),
                   {"--unmark", "3"}},
        // PDF files are numbered first: the photos already there move up one serial each.
        ReplayCase{"pdf_added_before_photos",
                   OneArea({"TF1H1001.JPG", "TF1H1002.JPG"}),
                   {},
                   "追加②.pdf",
                   1},
        // Listed in the other order, the two photos trade names.
        ReplayCase{"swap", OneArea({"TF1H1002.PDF", "TF1H1001.PDF"}), {}},
        ReplayCase{"add", DryRunReplayTest::Cadastral(), {}, "追加①.jpg", 2},
        // Copied to another record folder; the serials behind it shift.
        ReplayCase{"move_between_areas", DryRunReplayTest::Cadastral(), {"--area", "1=10"}}),
    [](const testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

TEST_F(DryRunTest, PrintsOneLinePerChange) {
    const std::string medium = Medium("m");
    // Both runs can use one medium, as a dry run leaves it unchanged; the text expected from the
    // second is built from the JSON plan of the first.
    const RunResult json =
        RunProgram({"convert", medium, "--unmark", "1", "--dry-run", "--json"}, Options());
    const RunResult text = RunProgram({"convert", medium, "--unmark", "1", "--dry-run"}, Options());
    ASSERT_EQ(0, text.status) << text.err;
    const std::vector<PlannedOp> plan = PlanOf(Json(json));
    ASSERT_FALSE(plan.empty());
    std::string lines;
    for (const PlannedOp& op : plan) {
        std::string name = op.op;
        // Pads the operation to 7 columns: "write" gets two spaces and "rename" one, before the
        // separating space added below.
        name.resize(7, ' ');
        lines += "  " + name + " " +
                 (op.from.empty() ? op.to
                  : op.to.empty() ? op.from
                                  : op.from + " → " + op.to) +
                 "\n";
    }
    // The ":\n" before and the closing sentence after pin both ends of the list, so an extra or
    // missing line fails.
    EXPECT_NE(text.out.find(":\n" + lines + "この計画で変換できます。\n"), std::string::npos)
        << text.out;
    // The deletion question is answered Yes, not asked.
    EXPECT_NE(text.err.find("処理を続行してもよろしいですか？\n[はい/いいえ] → はい"),
              std::string::npos)
        << text.err;
}

// A medium the conversion cannot convert: the dry run fails with the message the conversion
// then gives on a second copy, and neither copy changes. A medium with a journal is recovered
// by the conversion first, so that case is the dry run's alone.
TEST_F(DryRunTest, FailsAsTheConversionThenFails) {
    const std::string outside = temp / "outside.pdf";
    WriteFile(outside, "not the medium's");
    struct Case {
        const char* name;
        std::function<void(const std::string& medium)> spoil;
        std::vector<std::string> edits;
        std::string message;  // on standard error
        bool convertedAlike;  // the conversion of the second copy fails alike
    } cases[] = {
        {"a folder where the DTD is renamed to",
         [](const std::string& m) { MakeFolders(m + "TIND_D04.DTD"); },
         {},
         "・変換後のファイル名と同じ名前のフォルダがあります：TIND_D04.DTD",
         true},
        {"a folder where a photo is copied to",
         [](const std::string& m) { MakeFolders(m + RecordFolderOf(10) + "/TF0H1001.PDF"); },
         {"--area", "1=10"},
         "・変換後のファイル名と同じ名前のフォルダがあります：" + RecordFolderOf(10) +
             "/TF0H1001.PDF",
         true},
        // Loading leaves the link out, so the next photo takes its name.
        {"a link where a photo is renamed to",
         [&](const std::string& m) {
             const std::string photo = m + RecordFolderOf(2) + "/TF2H1001.PDF";
             ::unlink(photo.c_str());
             ASSERT_EQ(0, ::symlink(outside.c_str(), photo.c_str()));
         },
         {},
         "・シンボリックリンクは変換できません：" + RecordFolderOf(2) + "/TF2H1001.PDF",
         true},
        {"an interrupted conversion",
         [](const std::string& m) {
             MakeFolders(m + ".orvo-journal");
             WriteFile(m + ".orvo-journal/log", "");
         },
         {},
         "中断された変換が残っています。",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dry = Medium(std::string(c.name) + "-dry");
        const std::string real = Medium(std::string(c.name) + "-real");
        c.spoil(dry);
        c.spoil(real);
        const FileBytes before = TreeContents(dry, true);
        const RunResult r =
            RunProgram(Args({"convert", dry, "--dry-run", "--json"}, c.edits), Options());
        EXPECT_EQ(1, r.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ("failed", Json(r)["outcome"]);
        EXPECT_EQ(before, TreeContents(dry, true));
        if (!c.convertedAlike) continue;
        // Refused before the first change: nothing of the plan would run.
        const RunResult text = RunProgram(Args({"convert", dry, "--dry-run"}, c.edits), Options());
        EXPECT_NE(text.out.find("  (変更なし)\n変換は最初の変更の前に止まります。\n"),
                  std::string::npos)
            << text.out;

        const FileBytes realBefore = TreeContents(real, true);
        const RunResult converted =
            RunProgram(Args({"convert", real, "--yes"}, c.edits), Options());
        EXPECT_EQ(1, converted.status);
        EXPECT_NE(converted.err.find(c.message), std::string::npos) << converted.err;
        EXPECT_EQ(realBefore, TreeContents(real, true));
    }
    EXPECT_EQ("not the medium's", ReadFile(outside));
}

// The permission bits of the medium refuse the probe file of the checks, as they would refuse
// the conversion.
TEST_F(DryRunTest, ReadOnlyMediumCannotRun) {
    const std::string medium = Medium("m");
    RunOptions options = ReadOnlyMedium(medium);
    const FileBytes before = TreeContents(medium, true);
    const RunResult r = RunProgram({"convert", medium, "--dry-run", "--json"}, options);
    // Done before the skip, which returns from the test at once.
    RestoreMode(medium);
    if (r.status == kCannotDropPrivileges || r.status == kStillWritable)
        GTEST_SKIP() << "cannot make the medium read-only for the program";
    EXPECT_EQ(1, r.status) << r.out << r.err;
    EXPECT_NE(r.err.find("納品媒体フォルダへ書き込むことができません。"), std::string::npos)
        << r.err;
    // The checks reject this medium, hence "refused"; the obstacles of the test above give
    // "failed". Both exit with status 1.
    EXPECT_EQ("refused", Json(r)["outcome"]);
    EXPECT_EQ(before, TreeContents(medium, true));
}

}  // namespace
}  // namespace orvo::test
