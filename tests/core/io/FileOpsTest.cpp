#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ErrnoText.h"
#include "FaultyFileSystem.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/fileops/FileOps.h"
#include "core/fileops/NameCacheScope.h"
#include "core/names/FolderNameCache.h"

namespace orvo {
namespace {

using test::Entries;
using test::FaultyFileSystem;
using test::FsOp;
using test::ScriptedPrompt;
using test::SysText;

class FileOpsTest : public testing::Test {
protected:
    void SetUp() override {
        ops.SetSleep([this](std::chrono::milliseconds pause) {
            EXPECT_EQ(100, pause.count());
            ++sleeps;
        });
    }
    // Every message of these operations is a warning with Retry and Cancel.
    void ExpectRetryCancelWarnings() {
        for (const auto& m : prompt.shown()) {
            EXPECT_EQ(MsgIcon::Warning, m.icon);
            EXPECT_EQ(MsgButtons::RetryCancel, m.buttons);
        }
    }

    test::TempFolder dir;
    FaultyFileSystem fs;
    ScriptedPrompt prompt;
    CFileOps ops{fs, prompt};
    int sleeps = 0;
};

TEST_F(FileOpsTest, ConfirmFileExistsAsksUntilFoundOrCancelled) {
    const std::string path = dir / "a.pdf";
    test::WriteFile(path, "x");
    fs.Fail(FsOp::Stat, ENOENT, "a.pdf");  // not there at the first look
    prompt.Then(MsgAnswer::Retry);
    EXPECT_TRUE(ops.ConfirmFileExists(path));
    ASSERT_EQ(std::vector<std::string>{"ファイルが見つかりません。\n\nファイル:\n" + path},
              prompt.texts());
    ExpectRetryCancelWarnings();

    prompt.Clear();
    test::MakeFolders(dir / "folder.pdf");
    EXPECT_FALSE(ops.ConfirmFileExists(dir / "folder.pdf"));  // a folder is not a file
    EXPECT_FALSE(ops.ConfirmFileExists(dir / "missing.pdf"));
    EXPECT_EQ(2u, prompt.texts().size());
}

TEST_F(FileOpsTest, ConfirmFileExistsFindsNameInOtherCase) {
    test::WriteFile(dir / "TF1H1001.PDF", "x");
    std::string actual;
    EXPECT_TRUE(ops.ConfirmFileExists(dir / "tf1h1001.pdf", &actual));
    EXPECT_EQ(dir / "TF1H1001.PDF", actual);
    EXPECT_TRUE(prompt.texts().empty());
}

// With exact names, a name is never taken for a file of another spelling: with and without
// a cache of the folder's listing, and with the changes on a write-behind lane.
TEST_F(FileOpsTest, ExactNamesNeverReachAnotherSpelling) {
    for (const int lanes : {0, 1}) {
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(testing::Message() << "lanes " << lanes << ", cached " << cached);
            test::TempFolder folder;
            const std::string other = folder / "tf1h1001.pdf", exact = folder / "TF1H1001.PDF";
            test::WriteFile(other, "other");
            test::WriteFile(folder / "new.pdf", "new");
            CFolderNameCache cache(fs);
            if (cached) {
                ops.SetNameCache(&cache);
                ASSERT_NE(nullptr, cache.Index(folder.path()));
            }
            ops.SetWriteBehindLanes(lanes);
            {
                CExactNamesScope exactNames(ops);
                ops.BeginWriteBehind();
                EXPECT_FALSE(ops.IsExistingFile(exact));
                EXPECT_TRUE(ops.DeleteFileWithRetry(exact));
                EXPECT_TRUE(ops.CopyFileWithRetry(folder / "new.pdf", exact));
                EXPECT_TRUE(ops.RenameFileWithRetry(folder / "new.pdf", folder / "TF1H1002.PDF"));
                EXPECT_TRUE(ops.EndWriteBehind());
            }
            EXPECT_FALSE(ops.exactNames());
            EXPECT_EQ("other", test::ReadFile(other));
            EXPECT_EQ("new", test::ReadFile(exact));
            EXPECT_EQ("new", test::ReadFile(folder / "TF1H1002.PDF"));
            EXPECT_TRUE(prompt.texts().empty());
            ops.SetNameCache(nullptr);
            ops.SetWriteBehindLanes(0);
        }
    }
}

TEST_F(FileOpsTest, RenameMovesAndNeverReplacesTarget) {
    test::WriteFile(dir / "a.pdf", "A");
    EXPECT_TRUE(ops.RenameFileWithRetry(dir / "a.pdf", dir / "b.pdf"));
    EXPECT_EQ("A", test::ReadFile(dir / "b.pdf"));
    EXPECT_FALSE(test::Exists(dir / "a.pdf"));

    // Onto an existing target, also one in another letter case: message, Cancel, untouched.
    for (const char* existing : {"c.pdf", "C.PDF"}) {
        test::TempFolder d;
        test::WriteFile(d / "a.pdf", "A");
        test::WriteFile(d / existing, "C");
        ScriptedPrompt p;
        CFileOps o(fs, p);
        EXPECT_FALSE(o.RenameFileWithRetry(d / "a.pdf", d / "c.pdf")) << existing;
        EXPECT_EQ("C", test::ReadFile(d / existing));
        EXPECT_EQ("A", test::ReadFile(d / "a.pdf"));
        ASSERT_EQ(std::vector<std::string>{"ファイルを名称変更できません。\n\n変更元ファイル:\n" +
                                           d / "a.pdf" + "\n変更先ファイル:\n" + d / "c.pdf" +
                                           "\n\n" + SysText(EEXIST)},
                  p.texts());
    }
}

TEST_F(FileOpsTest, RenameEdgeCases) {
    // The source is gone and the target exists: done already, no message.
    test::WriteFile(dir / "b.pdf", "B");
    EXPECT_TRUE(ops.RenameFileWithRetry(dir / "a.pdf", dir / "b.pdf"));

    // A change of letter case only.
    test::WriteFile(dir / "x.pdf", "X");
    EXPECT_TRUE(ops.RenameFileWithRetry(dir / "x.pdf", dir / "X.PDF"));
    EXPECT_EQ((std::vector<std::string>{"X.PDF", "b.pdf"}), Entries(dir.path()));

    // The source named in another case.
    EXPECT_TRUE(ops.RenameFileWithRetry(dir / "x.pdf", dir / "y.pdf"));
    EXPECT_EQ("X", test::ReadFile(dir / "y.pdf"));

    // A failure, Retry, success.
    fs.Fail(FsOp::RenameNoReplace, EACCES);
    prompt.Then(MsgAnswer::Retry);
    EXPECT_TRUE(ops.RenameFileWithRetry(dir / "y.pdf", dir / "z.pdf"));
    ASSERT_EQ(1u, prompt.texts().size());
    EXPECT_NE(std::string::npos, prompt.texts()[0].find("\n\n" + SysText(EACCES)));
    EXPECT_EQ("X", test::ReadFile(dir / "z.pdf"));
    ExpectRetryCancelWarnings();
}

TEST_F(FileOpsTest, CopyReplacesTargetAndKeepsModeAndTime) {
    const std::string from = dir / "src.pdf", to = dir / "dst.pdf";
    test::WriteFile(from, std::string(300000, 's'));
    test::WriteFile(to, "old target");
    ASSERT_EQ(0, ::chmod(from.c_str(), 0640));
    const timespec old{1500000000, 0};
    ASSERT_EQ(0, RealFileSystem().SetModifiedTime(from, old));

    EXPECT_TRUE(ops.CopyFileWithRetry(from, to));
    EXPECT_EQ(std::string(300000, 's'), test::ReadFile(to));
    FileStat st;
    ASSERT_EQ(0, RealFileSystem().Stat(to, st));
    EXPECT_EQ(0640u, st.mode);
    EXPECT_EQ(old.tv_sec, st.modified.tv_sec);
    EXPECT_EQ((std::vector<std::string>{"dst.pdf", "src.pdf"}), Entries(dir.path()));

    // A target named in another case is that file: replaced, not doubled.
    EXPECT_TRUE(ops.CopyFileWithRetry(dir / "SRC.PDF", dir / "DST.PDF"));
    EXPECT_EQ((std::vector<std::string>{"dst.pdf", "src.pdf"}), Entries(dir.path()));
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(FileOpsTest, FailedCopyLeavesTargetUntouched) {
    const std::string from = dir / "src.pdf", to = dir / "dst.pdf";
    test::WriteFile(from, std::string(300000, 's'));
    test::WriteFile(to, "old target");
    fs.Fail(FsOp::Write, ENOSPC, {}, 0, -1);
    EXPECT_FALSE(ops.CopyFileWithRetry(from, to));
    EXPECT_EQ("old target", test::ReadFile(to));
    EXPECT_EQ((std::vector<std::string>{"dst.pdf", "src.pdf"}), Entries(dir.path()));
    ASSERT_EQ(
        std::vector<std::string>{"ファイルをコピーできません。\n\nコピー元ファイル:\n" + from +
                                 "\nコピー先ファイル:\n" + to + "\n\n" + SysText(ENOSPC)},
        prompt.texts());
    ExpectRetryCancelWarnings();

    // Once the disk has room again, Retry succeeds.
    fs.ClearFaults();
    fs.Fail(FsOp::Sync, EIO);
    prompt.Clear();
    prompt.Then(MsgAnswer::Retry);
    EXPECT_TRUE(ops.CopyFileWithRetry(from, to));
    EXPECT_EQ(1u, prompt.texts().size());
    EXPECT_EQ(std::string(300000, 's'), test::ReadFile(to));

    // A missing source is reported with the system's text.
    prompt.Clear();
    EXPECT_FALSE(ops.CopyFileWithRetry(dir / "none.pdf", to));
    ASSERT_EQ(1u, prompt.texts().size());
    EXPECT_NE(std::string::npos, prompt.texts()[0].find(SysText(ENOENT)));
}

// The copy's buffer follows the source's size; every size around its limits is copied whole,
// and so is a source that grows after its size was taken.
TEST_F(FileOpsTest, CopyIsWholeAtEverySize) {
    const std::string from = dir / "src.pdf", to = dir / "dst.pdf";
    for (const std::size_t size : {0, 1, 4095, 4096, 4097, 262143, 262144, 262145, 700001}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        test::WriteFile(from, bytes);
        EXPECT_TRUE(ops.CopyFileWithRetry(from, to)) << size;
        const std::string copied = test::ReadFile(to);
        EXPECT_EQ(size, copied.size());
        EXPECT_TRUE(copied == bytes) << size;
    }

    const std::string grown = std::string(10, 'a') + std::string(20000, 'b');
    test::WriteFile(from, grown.substr(0, 10));
    fs.beforeEach = [&](long, FsOp op, const std::string&) {
        if (op == FsOp::Read && test::ReadFile(from).size() < grown.size())
            test::WriteFile(from, grown);
    };
    EXPECT_TRUE(ops.CopyFileWithRetry(from, to));
    const std::string copied = test::ReadFile(to);
    EXPECT_EQ(grown.size(), copied.size());
    EXPECT_TRUE(copied == grown);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(FileOpsTest, DeleteWithRetry) {
    // Nothing there, or a folder: true without a message.
    EXPECT_TRUE(ops.DeleteFileWithRetry(dir / "missing.pdf"));
    test::MakeFolders(dir / "sub");
    EXPECT_TRUE(ops.DeleteFileWithRetry(dir / "sub"));
    EXPECT_TRUE(test::Exists(dir / "sub"));
    EXPECT_TRUE(prompt.texts().empty());

    // A name in another case is that file.
    test::WriteFile(dir / "A.PDF", "x");
    EXPECT_TRUE(ops.DeleteFileWithRetry(dir / "a.pdf"));
    EXPECT_FALSE(test::Exists(dir / "A.PDF"));

    // Five quiet attempts 100 ms apart, then the message; Retry starts over.
    const std::string path = dir / "b.pdf";
    test::WriteFile(path, "x");
    fs.Fail(FsOp::Unlink, EBUSY, "b.pdf", 0, 5);
    prompt.Then(MsgAnswer::Retry);
    EXPECT_TRUE(ops.DeleteFileWithRetry(path));
    EXPECT_EQ(6, fs.CallsOf(FsOp::Unlink) - 1);  // one for A.PDF above
    EXPECT_EQ(5, sleeps);
    ASSERT_EQ(std::vector<std::string>{"ファイルを削除できません。\n\nファイル:\n" + path + "\n\n" +
                                       SysText(EBUSY)},
              prompt.texts());
    EXPECT_FALSE(test::Exists(path));

    // Cancel: false, the file stays.
    test::WriteFile(path, "x");
    fs.Fail(FsOp::Unlink, EPERM, "b.pdf", 0, -1);
    EXPECT_FALSE(ops.DeleteFileWithRetry(path));
    EXPECT_TRUE(test::Exists(path));
    ExpectRetryCancelWarnings();
}

TEST_F(FileOpsTest, DeleteFileQuiet) {
    EXPECT_TRUE(ops.DeleteFileQuiet(dir / "missing"));
    test::MakeFolders(dir / "sub");
    EXPECT_FALSE(ops.DeleteFileQuiet(dir / "sub"));

    test::WriteFile(dir / "a", "x");
    fs.Fail(FsOp::Unlink, EBUSY, "a", 0, 4);  // the fifth attempt succeeds
    EXPECT_TRUE(ops.DeleteFileQuiet(dir / "a"));
    EXPECT_FALSE(test::Exists(dir / "a"));

    test::WriteFile(dir / "a", "x");
    fs.Fail(FsOp::Unlink, EBUSY, "a", 0, 5);
    EXPECT_FALSE(ops.DeleteFileQuiet(dir / "a"));
    EXPECT_TRUE(test::Exists(dir / "a"));
    EXPECT_EQ(9, sleeps);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(FileOpsTest, MakeWorkFileName) {
    EXPECT_EQ("", ops.MakeWorkFileName("/media/a.pdf"));  // no work folder yet

    ops.SetWorkFolder(dir.path());
    test::WriteFile(dir / "a.pdf", "");
    test::WriteFile(dir / "a_1.pdf", "");
    EXPECT_EQ(dir / "a_2.pdf", ops.MakeWorkFileName("/media/a.pdf"));
    EXPECT_EQ(dir / "b.pdf", ops.MakeWorkFileName("/media/b.pdf"));
    test::MakeFolders(dir / "c.pdf");  // a folder blocks the name too
    EXPECT_EQ(dir / "c_1.pdf", ops.MakeWorkFileName("/media/c.pdf"));
    test::WriteFile(dir / "D.JPG", "");  // so does a name in another case
    EXPECT_EQ(dir / "d_1.jpg", ops.MakeWorkFileName("/media/d.jpg"));
    test::WriteFile(dir / "写真", "");  // no extension
    EXPECT_EQ(dir / "写真_1", ops.MakeWorkFileName("/m/写真"));
    EXPECT_EQ("", ops.MakeWorkFileName("/media/"));

    test::WriteFile(dir / "e.pdf", "");
    for (int i = 1; i <= 999; ++i) test::WriteFile(dir / ("e_" + std::to_string(i) + ".pdf"), "");
    EXPECT_EQ("", ops.MakeWorkFileName("/media/e.pdf"));
}

TEST_F(FileOpsTest, IsFolderWritable) {
    EXPECT_TRUE(ops.IsFolderWritable(dir.path()));
    EXPECT_TRUE(Entries(dir.path()).empty());
    EXPECT_FALSE(ops.IsFolderWritable(dir / "missing"));
    test::WriteFile(dir / "file", "");
    EXPECT_FALSE(ops.IsFolderWritable(dir / "file"));

    // A read-only or full medium: each failing step gives false and leaves no file behind,
    // with the unnamed probe and with the named one of file systems that have no unnamed files.
    const struct {
        FsOp op;
        int error;
    } faults[] = {{FsOp::OpenFile, EACCES}, {FsOp::OpenFile, EROFS}, {FsOp::Write, ENOSPC},
                  {FsOp::Sync, EIO},        {FsOp::Close, EIO},      {FsOp::Unlink, EPERM}};
    for (const bool named : {false, true}) {
        for (const auto& f : faults) {
            if (!named && f.op == FsOp::Unlink) continue;  // an unnamed file is not removed
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " probe, op " +
                         std::to_string(int(f.op)));
            test::TempFolder d;
            FaultyFileSystem faulty;
            if (named) faulty.Fail(FsOp::OpenFile, EOPNOTSUPP);
            faulty.Fail(f.op, f.error);
            CFileOps o(faulty, prompt);
            EXPECT_FALSE(o.IsFolderWritable(d.path()));
            if (f.op != FsOp::Unlink) {
                EXPECT_TRUE(Entries(d.path()).empty());
            }
        }
    }
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(FileOpsTest, IsFolderWritableLeavesNoNameEvenWhileProbing) {
    // While the probe is open, the folder shows no new entry: a kill then leaves nothing.
    std::vector<std::string> seen;
    fs.beforeEach = [&](long, FsOp op, const std::string&) {
        if (op == FsOp::Write) seen = Entries(dir.path());
    };
    EXPECT_TRUE(ops.IsFolderWritable(dir.path()));
    EXPECT_EQ(1, fs.CallsOf(FsOp::OpenFile));
    EXPECT_EQ(1, fs.CallsOf(FsOp::Write));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(0, fs.CallsOf(FsOp::Unlink));
}

TEST_F(FileOpsTest, IsFolderWritableStepsPastExistingProbeNames) {
    // Without unnamed files, occupy a run of CHK names; the probe must still find a free one
    // and remove only it.
    fs.Fail(FsOp::OpenFile, EOPNOTSUPP).Fail(FsOp::OpenFile, EEXIST, "CHK", 0, 3);
    EXPECT_TRUE(ops.IsFolderWritable(dir.path()));
    EXPECT_EQ(5, fs.CallsOf(FsOp::OpenFile));
    EXPECT_TRUE(Entries(dir.path()).empty());
}

// Write-behind: the changes run on another thread in the order given; one that fails is asked
// about when the caller next needs the disk, as the operation itself would have asked.
TEST_F(FileOpsTest, WriteBehindKeepsOrderAndAsksAboutAFailedChange) {
    const auto renameText = [&](const std::string& from) {
        return "ファイルを名称変更できません。\n\n変更元ファイル:\n" + (dir / from) +
               "\n変更先ファイル:\n" + (dir / "b2.pdf") + "\n\n" + SysText(EACCES);
    };
    const auto deleteText = [&](const std::string& path) {
        return "ファイルを削除できません。\n\nファイル:\n" + (dir / path) + "\n\n" + SysText(EPERM);
    };
    struct Case {
        const char* name;
        FsOp op;
        int error;
        const char* file;
        MsgAnswer answer;
        std::string text;
        const char* calledB = "b.pdf";  // the names the caller gives b.pdf and c.pdf
        const char* calledC = "c.pdf";
    };
    for (const Case& c : {Case{"rename, Retry", FsOp::RenameNoReplace, EACCES, "b.pdf",
                               MsgAnswer::Retry, renameText("b.pdf")},
                          Case{"rename, Cancel", FsOp::RenameNoReplace, EACCES, "b.pdf",
                               MsgAnswer::Cancel, renameText("b.pdf")},
                          // The question names a file as the caller named it, not as found on disk.
                          Case{"rename named in another case", FsOp::RenameNoReplace, EACCES,
                               "b.pdf", MsgAnswer::Retry, renameText("B.PDF"), "B.PDF"},
                          Case{"delete, Retry", FsOp::Unlink, EPERM, "c.pdf", MsgAnswer::Retry,
                               deleteText("c.pdf")},
                          Case{"delete, Cancel", FsOp::Unlink, EPERM, "c.pdf", MsgAnswer::Cancel,
                               deleteText("c.pdf")},
                          Case{"delete named in another case", FsOp::Unlink, EPERM, "c.pdf",
                               MsgAnswer::Cancel, deleteText("C.pdf"), "b.pdf", "C.pdf"}}) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
            test::WriteFile(dir / name, name);
        prompt.Clear();
        fs.ClearFaults();
        // A deletion fails only after its five quiet attempts.
        fs.Fail(c.op, c.error, c.file, 0, c.op == FsOp::Unlink ? kQuietAttempts : 1);
        prompt.Then(c.answer);
        std::vector<std::string> changed;
        fs.beforeEach = [&](long, FsOp op, const std::string& path) {
            if (op != FsOp::RenameNoReplace && op != FsOp::Unlink) return;
            const std::string from = path.substr(0, path.find('\n'));
            changed.push_back(from.substr(from.rfind('/') + 1));
        };
        {
            CNameCacheScope scope(ops);
            ops.SetWriteBehindLanes(2);
            ops.BeginWriteBehind();
            EXPECT_TRUE(ops.RenameFileWithRetry(dir / "a.pdf", dir / "a2.pdf"));
            EXPECT_TRUE(ops.RenameFileWithRetry(dir / c.calledB, dir / "b2.pdf"));
            EXPECT_TRUE(ops.DeleteFileWithRetry(dir / c.calledC));
            EXPECT_TRUE(ops.RenameFileWithRetry(dir / "d.pdf", dir / "d2.pdf"));
            // The failure is asked about here, where the disk is needed.
            const bool retried = c.answer == MsgAnswer::Retry;
            EXPECT_EQ(retried, ops.IsExistingFile(dir / "d2.pdf"));
            EXPECT_EQ(std::vector<std::string>{c.text}, prompt.texts());
            // After Cancel nothing more is done, and nothing more is asked.
            EXPECT_EQ(retried, ops.RenameFileWithRetry(dir / "a2.pdf", dir / "a3.pdf"));
            EXPECT_EQ(retried, ops.EndWriteBehind());
            EXPECT_EQ(1u, prompt.texts().size());
        }
        fs.beforeEach = {};
        const bool failedRename = c.op == FsOp::RenameNoReplace;
        const std::vector<std::string> expected =
            c.answer == MsgAnswer::Retry ? std::vector<std::string>{"a3.pdf", "b2.pdf", "d2.pdf"}
            : failedRename ? std::vector<std::string>{"a2.pdf", "b.pdf", "c.pdf", "d.pdf"}
                           : std::vector<std::string>{"a2.pdf", "b2.pdf", "c.pdf", "d.pdf"};
        EXPECT_EQ(expected, Entries(dir.path()));
        // Every change was tried in the order given, the failed one again on Retry.
        std::vector<std::string> order = {"a.pdf", "b.pdf"};
        if (failedRename && c.answer == MsgAnswer::Retry) order.push_back("b.pdf");
        if (!failedRename || c.answer == MsgAnswer::Retry)
            order.insert(order.end(), c.op == FsOp::Unlink ? kQuietAttempts : 1, "c.pdf");
        if (!failedRename && c.answer == MsgAnswer::Retry) order.push_back("c.pdf");
        if (c.answer == MsgAnswer::Retry) order.insert(order.end(), {"d.pdf", "a2.pdf"});
        EXPECT_EQ(order, changed);
        for (const std::string& name : Entries(dir.path())) ::unlink((dir / name).c_str());
    }
}

}  // namespace
}  // namespace orvo
