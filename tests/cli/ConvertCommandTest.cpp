// The convert command on a medium another program changed after it was loaded (while the
// confirmation waited for its answer): refused before any change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ConvertCommand.h"
#include "FixtureMedia.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "core/model/MediaSession.h"
#include "core/operations/LoadedMediumCheck.h"
#include "core/operations/MediaLoading.h"
#include "core/sys/MediumFileSystem.h"

namespace orvo {
namespace {

TEST(ConvertCommandTest, MediumChangedWhileTheConfirmationWaitsIsRefused) {
    test::TempFolder dir;
    const std::string medium = dir / "medium/";
    test::MediumContents layout;
    layout.areas = {{.areaNo = 1, .name = "第一地区", .photos = 2}};
    std::string error;
    ASSERT_TRUE(test::WriteMedium(layout, medium, &error)) << error;
    CMediumFileSystem fs;
    test::ScriptedPrompt prompt;
    CMediaSession session{fs, prompt, dir / "work/"};
    test::MakeFolders(dir / "work");
    LoadMedia(session, medium);
    session.SetMark({0}, false);
    session.RebuildRegisteredNames();

    const std::string photo = medium + test::RecordFolderOf(1) + "/TF1H1002.PDF";
    test::Tree changed;
    prompt.whileShown = [&](const std::string&) {
        // The photo of row 2 goes, as another conversion would remove it.
        if (std::remove(photo.c_str()) == 0) changed = test::SnapshotTree(medium);
    };
    prompt.Then(MsgAnswer::Ok).Then(MsgAnswer::Yes);

    EXPECT_EQ(ConvertOutcome::Changed, RunConvertCommand(session));
    ASSERT_EQ(2u, prompt.texts().size());
    EXPECT_EQ("納品媒体フォルダの変換を行います。", prompt.texts()[0]);
    EXPECT_EQ(0u, prompt.texts()[1].find(kMediumChangedSinceLoad));
    EXPECT_NE(std::string::npos,
              prompt.texts()[1].find("・SURVEY/TISEKI/WORK/F1PROC_1/TF1H1002.PDF"));
    EXPECT_EQ("", test::TreeDiff(changed, test::SnapshotTree(medium)));
}

}  // namespace
}  // namespace orvo
