/*
 * Exercises CheckBeforeConversion on a session over a temporary medium, with file system faults
 * and the user's answers scripted. Together the tests fix an order: the medium must be writable,
 * then the marked files must be found, and after that comes the question about deleting unmarked
 * files of the medium. A stage that fails or is cancelled ends the check, and later stages show
 * nothing. Tests add deliverables through the fixture, run the check and compare its result and
 * the recorded messages.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/model/MediaSession.h"
#include "core/operations/PreConversionChecks.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::ScriptedPrompt;

// The expected messages are compared as whole strings, so any change of wording, line breaks
// included, must be made here too.
const std::string kCannotWrite = "納品媒体フォルダへ書き込むことができません。";
const std::string kCancelled = "変換をキャンセルしました。";
const std::string kAskDelete =
    "既に納品媒体に登録されている成果で、変換対象外に指定されている成果があります。変換を実行すると"
    "、"
    "これらのファイルを納品媒体から削除します。\n削除したファイルを復帰することはできません。\n\n"
    "処理を続行してもよろしいですか？";

std::string NotFound(const std::string& path) {
    return "ファイルが見つかりません。\n\nファイル:\n" + path;
}

class PreConversionChecksTest : public testing::Test {
protected:
    void SetUp() override {
        test::MakeFolders(media + "SURVEY/TISEKI/WORK/F1PROC_1");
        test::MakeFolders(dir / "photos");
        session.SetFolderPath(media);
        // Waits requested by the file operations return at once, so cases with faults take no real
        // time.
        session.fileOps().SetSleep([](std::chrono::milliseconds) {});
        session.AddAreaFolder(1, "SURVEY/TISEKI/WORK/F1PROC_1");
    }
    // Adds a file of the medium's record folder, existing on disk, marked or not.
    std::string AddMediaFile(const std::string& name, bool marked) {
        // The file holds its own name as content. Add alone creates nothing on disk, which is how
        // the tests make a missing file.
        const std::string path = media + "SURVEY/TISEKI/WORK/F1PROC_1/" + name;
        test::WriteFile(path, name);
        Add(path, marked);
        return path;
    }
    void Add(const std::string& path, bool marked) {
        session.AddDeliverable(path, 1, "", "subtitle");
        // A new deliverable starts out marked and stands last in the list, so its index is the
        // count minus one. The names are rebuilt after the mark is final.
        if (!marked) session.SetMark({session.GetDeliverableCount() - 1}, false);
        session.RebuildRegisteredNames();
    }

    // The order matters: `media` is built from `dir`, and the session works on `fs` and `prompt`,
    // which must be constructed before it and outlive it.
    test::TempFolder dir;
    const std::string media = dir / "media/";
    FaultyFileSystem fs;
    ScriptedPrompt prompt;
    CMediaSession session{fs, prompt};
};

TEST_F(PreConversionChecksTest, ReadOnlyMediumShowsOnlyTheWriteMessage) {
    Add(dir / "photos/missing.pdf", true);  // would ask for a retry if it were looked at
    AddMediaFile("TF1H1001.PDF", false);    // would ask the deletion question
    // Opening fails with EACCES for no particular path and with no call skipped, so the write
    // probe already meets it.
    fs.Fail(FsOp::OpenFile, EACCES, {}, 0, -1);

    EXPECT_FALSE(CheckBeforeConversion(session));
    // A single message shows that neither of the two deliverables above was reached.
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(kCannotWrite, prompt.shown()[0].text);
    EXPECT_EQ(MsgIcon::Error, prompt.shown()[0].icon);
    EXPECT_EQ(MsgButtons::Ok, prompt.shown()[0].buttons);
}

TEST_F(PreConversionChecksTest, MissingFolderCannotBeWritten) {
    // The folder was not created; this gives the same message as a medium that cannot be written.
    session.SetFolderPath(dir / "gone");
    EXPECT_FALSE(CheckBeforeConversion(session));
    EXPECT_EQ(std::vector<std::string>{kCannotWrite}, prompt.texts());
}

TEST_F(PreConversionChecksTest, CancelledMissingFileStopsBeforeTheNextOneAndTheQuestion) {
    AddMediaFile("TF1H1001.PDF", false);
    Add(dir / "photos/first.pdf", true);
    Add(dir / "photos/second.pdf", true);
    prompt.Then(MsgAnswer::Cancel);

    EXPECT_FALSE(CheckBeforeConversion(session));
    // Neither second.pdf nor the deletion question for TF1H1001.PDF appears after the cancel.
    EXPECT_EQ((std::vector<std::string>{NotFound(dir / "photos/first.pdf"), kCancelled}),
              prompt.texts());
    EXPECT_EQ(MsgButtons::RetryCancel, prompt.shown()[0].buttons);
    EXPECT_EQ(MsgIcon::Information, prompt.shown()[1].icon);
    EXPECT_EQ(MsgButtons::Ok, prompt.shown()[1].buttons);
}

// The record folder is listed once for all its files; a file restored while the message is up
// is found on Retry although the listing was taken before.
TEST_F(PreConversionChecksTest, OneListingServesTheFolderAndRetryLooksAgain) {
    for (int i = 1; i <= 50; ++i) AddMediaFile("TF1H" + std::to_string(1000 + i) + ".PDF", true);
    const std::string late = media + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1099.PDF";
    Add(late, true);
    prompt.Then(MsgAnswer::Retry);
    // Creates the file while the message is up, as a user would before choosing Retry.
    prompt.whileShown = [&](const std::string&) { test::WriteFile(late, "restored"); };

    EXPECT_TRUE(CheckBeforeConversion(session));
    EXPECT_EQ(std::vector<std::string>{NotFound(late)}, prompt.texts());
    // Looking up the 51 files one by one would take at least 51 Stat calls.
    EXPECT_LT(fs.CallsOf(FsOp::Stat), 10);
}

TEST_F(PreConversionChecksTest, MarkedFilesFoundInAnyLetterCasePass) {
    AddMediaFile("TF1H1001.PDF", true);
    // Nothing on disk has this exact spelling. The lookup must find TF1H1001.PDF, and a.pdf for
    // A.PDF outside the medium.
    Add(media + "SURVEY/TISEKI/WORK/F1PROC_1/tf1h1001.pdf", true);
    test::WriteFile(dir / "photos/a.pdf", "a");
    Add(dir / "photos/A.PDF", true);
    EXPECT_TRUE(CheckBeforeConversion(session));
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(PreConversionChecksTest, DeletionQuestionIsAskedOnceForUnmarkedMediaFiles) {
    struct Case {
        MsgAnswer answer;
        bool result;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {MsgAnswer::Yes, true, {kAskDelete}},
        {MsgAnswer::No, false, {kAskDelete, kCancelled}},
    };
    test::WriteFile(dir / "photos/outside.pdf", "o");
    // Unmarked but outside the medium, so it gives no reason to ask. The three unmarked files in
    // the record folder lead to one question, not three.
    Add(dir / "photos/outside.pdf", false);
    AddMediaFile("TF1H1001.PDF", false);
    AddMediaFile("TF1H1002.PDF", true);
    AddMediaFile("TF1H1003.PDF", false);
    AddMediaFile("TF1H1004.PDF", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.answer));
        // The session is reused for both answers, so the messages of the previous round have to go
        // first.
        prompt.Clear();
        prompt.Then(c.answer);
        EXPECT_EQ(c.result, CheckBeforeConversion(session));
        EXPECT_EQ(c.texts, prompt.texts());
        EXPECT_EQ(MsgIcon::Warning, prompt.shown()[0].icon);
        EXPECT_EQ(MsgButtons::YesNo, prompt.shown()[0].buttons);
        // Yes shows a single message, so index 1 exists for No alone.
        if (!c.result) {
            EXPECT_EQ(MsgIcon::Information, prompt.shown()[1].icon);
        }
    }
}

TEST_F(PreConversionChecksTest, UnmarkedFilesOutsideTheMediumAskNothing) {
    // A sibling whose name starts with the medium's name, and a path that climbs out of it.
    const std::string outside[] = {dir / "photos/a.pdf", dir / "media2/TF1H1001.PDF",
                                   media + "../photos/b.pdf", media};
    // None of these files exists, yet no message appears: unmarked files are not searched for. The
    // last path is the medium's folder itself, which is not a file within it.
    for (const std::string& path : outside) Add(path, false);
    EXPECT_TRUE(CheckBeforeConversion(session));
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(PreConversionChecksTest, EmptyListPassesAfterTheProbeLeavesNothingBehind) {
    EXPECT_TRUE(CheckBeforeConversion(session));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(1, fs.CallsOf(FsOp::Write));  // the probe file, unnamed: nothing to remove
    EXPECT_EQ(0, fs.CallsOf(FsOp::Unlink));
    std::vector<FolderEntry> entries;
    // Listed through the real file system, independent of the faulty one under test.
    ASSERT_EQ(0, RealFileSystem().ListFolder(media, entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("SURVEY", entries[0].name);
}

}  // namespace
}  // namespace orvo
