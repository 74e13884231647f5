// `orvo-convert convert --dry-run` on fixture media: the plan against the real conversion of a
// second copy of the same medium, and the dry run's copy left exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "PlanReplay.h"
#include "RunFixture.h"

namespace orvo::test {
namespace {

using DryRunTest = RunFixture;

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
    for (PlannedOp& op : plan)
        for (std::string* path : {&op.from, &op.to})
            if (path->starts_with(from)) *path = to + path->substr(from.size());
    return plan;
}

std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(DryRunTest, PlanNamesWhatTheConversionThenDoes) {
    const std::string extra = temp / "追加①.jpg";
    WriteFile(extra, "extra jpeg");
    struct Case {
        const char* name;
        std::vector<std::string> edits;
    } cases[] = {
        {"none", {}},
        {"unmark", {"--unmark", "1"}},  // TF2H1001.PDF deleted, TF2H1002.PDF takes its name
        {"area", {"--area", "1=10"}},   // copied to another record folder, serials shift
        {"add", {"--add", "2:" + extra}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dry = Medium(std::string(c.name) + "-dry");
        const std::string real = Medium(std::string(c.name) + "-real");
        const FileBytes dryBefore = TreeContents(dry, true);

        const RunResult planned =
            RunProgram(Args({"convert", dry, "--dry-run", "--json"}, c.edits), Options());
        ASSERT_EQ(0, planned.status) << planned.out << planned.err;
        const nlohmann::json report = Json(planned);
        EXPECT_EQ("planned", report["outcome"]);
        const std::vector<PlannedOp> plan = PlanOf(report);
        EXPECT_EQ(dryBefore, TreeContents(dry, true));  // not a byte, nor a lock or journal
        EXPECT_TRUE(Entries(tmp()).empty());            // nor a work folder
        for (const char* file :
             {"INDEX_D.XML", "TIND_D04.DTD", "SURVEY/SURVEY.XML", "SURVEY/TISEKI/SURV_TSK.XML"})
            EXPECT_NE(std::find(plan.begin(), plan.end(), PlannedOp{"write", "", dry + file}),
                      plan.end())
                << file;

        const FileBytes realBefore = TreeContents(real);
        const RunResult converted =
            RunProgram(Args({"convert", real, "--yes"}, c.edits), Options());
        ASSERT_EQ(0, converted.status) << converted.out << converted.err;
        EXPECT_EQ("", PlanExplains(realBefore, Rebased(plan, dry, real), real, TreeContents(real)));
    }
}

TEST_F(DryRunTest, PrintsOneLinePerChange) {
    const std::string medium = Medium("m");
    const RunResult json =
        RunProgram({"convert", medium, "--unmark", "1", "--dry-run", "--json"}, Options());
    const RunResult text = RunProgram({"convert", medium, "--unmark", "1", "--dry-run"}, Options());
    ASSERT_EQ(0, text.status) << text.err;
    const std::vector<PlannedOp> plan = PlanOf(Json(json));
    ASSERT_FALSE(plan.empty());
    std::string lines;
    for (const PlannedOp& op : plan) {
        std::string name = op.op;
        name.resize(7, ' ');
        lines += "  " + name + " " +
                 (op.from.empty() ? op.to
                  : op.to.empty() ? op.from
                                  : op.from + " → " + op.to) +
                 "\n";
    }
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
    RestoreMode(medium);
    if (r.status == kCannotDropPrivileges || r.status == kStillWritable)
        GTEST_SKIP() << "cannot make the medium read-only for the program";
    EXPECT_EQ(1, r.status) << r.out << r.err;
    EXPECT_NE(r.err.find("納品媒体フォルダへ書き込むことができません。"), std::string::npos)
        << r.err;
    EXPECT_EQ("refused", Json(r)["outcome"]);
    EXPECT_EQ(before, TreeContents(medium, true));
}

}  // namespace
}  // namespace orvo::test
