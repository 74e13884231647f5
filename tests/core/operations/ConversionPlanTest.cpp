// PlanConversion: the conversion's changes worked out on a fixture medium without touching
// it, in the order the conversion makes them, and what the conversion then does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureMedia.h"
#include "PlanReplay.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/base/PathOps.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionPlan.h"
#include "core/operations/MediaLoading.h"
#include "core/sys/WorkFolder.h"

namespace orvo {

static void PrintTo(const PlannedOp& op, std::ostream* os) {
    *os << op.op << " [" << op.from << "] -> [" << op.to << "]";
}

namespace {

using test::ScriptedPrompt;

const std::string kRecord = "SURVEY/TISEKI/WORK/F1PROC_1/";

// A cadastral medium with area 1 holding TF1H1001.PDF and TF1H1002.PDF, loaded, and a photo
// outside it to add.
class ConversionPlanTest : public testing::Test {
protected:
    void SetUp() override {
        test::MediumContents layout;
        layout.areas = {{1, "", 2, "PDF"}};
        std::string error;
        ASSERT_TRUE(test::WriteMedium(layout, root, &error)) << error;
        test::MakeFolders(dir / "work");
        test::WriteFile(dir / "new.jpg", "new photo");
        session.fileOps().SetSleep([](std::chrono::milliseconds) {});
        LoadMedia(session, root);
        ASSERT_EQ(2, session.GetDeliverableCount());
    }

    std::vector<std::string> Sources() const {
        std::vector<std::string> sources;
        for (int row = 0; row < session.GetDeliverableCount(); ++row)
            sources.push_back(session.GetDeliverable(row).sourcePath);
        return sources;
    }

    // The plan's changes of the management files, the DTD and the style sheets, up to the
    // deliverables.
    std::vector<PlannedOp> ManagementSteps() const {
        return {{"write", "", root + "INDEX_D.XML"},
                {"rename", root + "TIND_D01.DTD", root + "TIND_D04.DTD"},
                {"write", "", root + "TIND_D04.DTD"},
                {"rename", root + "INDE_D04.XSL", root + "TIND_D04.XSL"},
                {"write", "", root + "SURVEY/SURVEY.XML"},
                {"rename", root + "SURVEY/SURVEY01.XSL", root + "SURVEY/TSUR_D01.XSL"}};
    }

    // Plans, checks that nothing changed and that the session is as it was, then converts
    // for real and checks that the plan explains the outcome.
    void PlanThenConvert(const std::vector<PlannedOp>& expected) {
        const test::FileBytes before = test::TreeContents(dir.path(), true);
        const std::vector<std::string> sources = Sources();
        std::vector<PlannedOp> plan;
        ASSERT_TRUE(PlanConversion(session, plan));
        EXPECT_EQ(expected, plan);
        EXPECT_TRUE(prompt.texts().empty());
        EXPECT_EQ(before, test::TreeContents(dir.path(), true));
        EXPECT_EQ(&fs, &session.fs());
        EXPECT_EQ(&fs, &session.fileOps().fs());
        EXPECT_EQ(dir / "work/", session.workFolder());
        EXPECT_EQ(sources, Sources());

        const test::FileBytes medium = test::TreeContents(root);
        ASSERT_TRUE(ConvertMedia(session));
        EXPECT_EQ("", test::PlanExplains(medium, plan, root, test::TreeContents(root)));
    }

    test::TempFolder dir;
    const std::string root = dir / "medium/";
    IFileSystem& fs = RealFileSystem();
    ScriptedPrompt prompt;
    CMediaSession session{fs, prompt, dir / "work"};
};

TEST_F(ConversionPlanTest, NamesEveryChangeInOrder) {
    session.SetMark({1}, false);
    session.AddDeliverable(dir / "new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    std::vector<PlannedOp> expected = ManagementSteps();
    expected.push_back({"delete", root + kRecord + "TF1H1002.PDF", ""});
    expected.push_back({"copy", dir / "new.jpg", root + kRecord + "TF1H1002.JPG"});
    expected.push_back({"write", "", root + "SURVEY/TISEKI/SURV_TSK.XML"});
    PlanThenConvert(expected);
}

// Swapping the two photos saves one to the work folder first: that copy is planned, in the
// dry run's own work folder, because a photo is copied back from it.
TEST_F(ConversionPlanTest, AFileSavedToTheWorkFolderIsPlanned) {
    const std::string p1 = root + kRecord + "TF1H1001.PDF", p2 = root + kRecord + "TF1H1002.PDF";
    session.ClearDeliverables();
    session.AddDeliverable(p2, 1, "", "b");
    session.AddDeliverable(p1, 1, "", "a");
    session.RebuildRegisteredNames();
    const std::string saved =
        NormalizeFolderPath(SystemTempFolder()) + "OrvoImageConverter-dry-run/TF1H1001.PDF";
    std::vector<PlannedOp> expected = ManagementSteps();
    expected.push_back({"copy", p1, saved});
    expected.push_back({"delete", p1, ""});  // the copy over it destroys it
    expected.push_back({"copy", p2, p1});
    expected.push_back({"delete", p2, ""});
    expected.push_back({"copy", saved, p2});
    expected.push_back({"write", "", root + "SURVEY/TISEKI/SURV_TSK.XML"});
    PlanThenConvert(expected);
}

// Every file below `folder` (ending in "/") as `fs` shows it, by relative path.
test::FileBytes FilesOf(IFileSystem& fs, const std::string& folder,
                        const std::string& relative = {}) {
    test::FileBytes files;
    std::vector<FolderEntry> entries;
    EXPECT_EQ(0, fs.ListFolder(folder + relative, entries)) << relative;
    for (const FolderEntry& e : entries) {
        const std::string path = relative + e.name;
        if (e.type == FileType::Folder) {
            files.merge(FilesOf(fs, folder, path + "/"));
        } else {
            EXPECT_EQ(0, ReadWholeFile(fs, folder + path, files[path])) << path;
        }
    }
    return files;
}

// After the steps the overlay shows the medium byte for byte as the conversion leaves it: each
// step read what the steps before it wrote.
TEST_F(ConversionPlanTest, TheDryRunSeesTheConvertedMedium) {
    session.SetMark({0}, false);
    session.AddDeliverable(dir / "new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    test::FileBytes planned;
    {
        CConversionDryRun dryRun(session);
        ASSERT_TRUE(RunConversionSteps(session));
        planned = FilesOf(session.fs(), root);
    }
    ASSERT_TRUE(ConvertMedia(session));
    EXPECT_EQ(test::TreeContents(root), planned);
}

// What the check before the first change finds ends the plan before its first step.
TEST_F(ConversionPlanTest, AnObstacleEndsThePlanBeforeItsFirstStep) {
    session.AddDeliverable(dir / "gone.jpg", 1, "", "ない写真");
    session.RebuildRegisteredNames();
    const test::FileBytes before = test::TreeContents(dir.path(), true);
    std::vector<PlannedOp> plan{{"write", "", "stale"}};
    EXPECT_FALSE(PlanConversion(session, plan));
    EXPECT_EQ(
        std::vector<std::string>{
            "変換を開始できませんでした。納品媒体フォルダは変更していません。\n"
            "次の問題を解決してから、もう一度変換してください。\n"
            "・成果ファイルが見つかりません：" +
            dir / "gone.jpg"},
        prompt.texts());
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(before, test::TreeContents(dir.path(), true));
}

// A step that fails later shows its message and ends the plan there. Here SURV_TSK.XML has
// been spoiled since loading.
TEST_F(ConversionPlanTest, AFailingStepEndsThePlan) {
    session.SetMark({0, 1}, false);
    test::WriteFile(root + "SURVEY/TISEKI/SURV_TSK.XML", "<broken");
    const test::FileBytes before = test::TreeContents(dir.path(), true);
    std::vector<PlannedOp> plan;
    EXPECT_FALSE(PlanConversion(session, plan));
    EXPECT_EQ(std::vector<std::string>{"SURV_TSK.XMLファイルの変更に失敗しました。"},
              prompt.texts());
    std::vector<PlannedOp> expected = ManagementSteps();
    expected.push_back({"delete", root + kRecord + "TF1H1001.PDF", ""});
    expected.push_back({"delete", root + kRecord + "TF1H1002.PDF", ""});
    EXPECT_EQ(expected, plan);
    EXPECT_EQ(before, test::TreeContents(dir.path(), true));
    EXPECT_EQ(&fs, &session.fs());
}

}  // namespace
}  // namespace orvo
