// CJournal and CJournalingFileSystem: changes made through the journal are undone exactly, or
// kept once committed, also when the process dies at any call or an undo fails on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CaseName.h"
#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "core/journal/Journal.h"
#include "core/journal/JournalingFileSystem.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;

// Changes to a small medium: root/a.txt, root/dir/b.txt, root/dir/c.txt and twenty files
// root/many/0 to 19.
struct Change {
    const char* name;
    std::function<int(IFileSystem&, const std::string&)> apply;  // (fs, root) -> errno
};

int All(std::initializer_list<int> results) {
    for (int r : results)
        if (r) return r;
    return 0;
}

// The journal a change runs under; null while it runs without one (for the tree it makes).
CJournal* g_journal = nullptr;

// Renames (`to` set) and deletions (paths relative to `r`) recorded ahead in one batch, as a
// write-behind lane's are, then made in order; the one at index `refused` must fail with
// EEXIST and the others go on.
int AheadChanges(IFileSystem& fs, const std::string& r,
                 std::initializer_list<std::pair<const char*, const char*>> pairs,
                 int refused = -1) {
    std::vector<PendingChange> changes;
    for (const auto& [from, to] : pairs)
        changes.push_back(
            PendingChange::Of(to ? PendingChange::Kind::Rename : PendingChange::Kind::Delete,
                              r + from, to ? r + to : std::string(), {}));
    if (g_journal)
        if (int err = g_journal->RecordAhead(changes)) return err;
    int index = 0;
    for (const PendingChange& c : changes) {
        const int err = c.recorded                              ? g_journal->MakeRecorded(c)
                        : c.kind == PendingChange::Kind::Rename ? fs.RenameNoReplace(c.path, c.to)
                                                                : fs.Unlink(c.path);
        if (index++ == refused ? err != EEXIST : err != 0) return err ? err : EINVAL;
    }
    return 0;
}

const Change kChanges[] = {
    {"rename to a free name",
     [](IFileSystem& fs, const std::string& r) {
         return fs.RenameNoReplace(r + "dir/b.txt", r + "dir/x.txt");
     }},
    {"rename over a file",
     [](IFileSystem& fs, const std::string& r) {
         return fs.Rename(r + "dir/b.txt", r + "dir/c.txt");
     }},
    {"delete", [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "a.txt"); }},
    {"shift down",
     [](IFileSystem& fs, const std::string& r) {
         return All(
             {fs.Unlink(r + "dir/b.txt"), fs.RenameNoReplace(r + "dir/c.txt", r + "dir/b.txt")});
     }},
    {"chain through a name that comes back",
     [](IFileSystem& fs, const std::string& r) {
         return All({fs.RenameNoReplace(r + "a.txt", r + "dir/a2.txt"),
                     fs.RenameNoReplace(r + "dir/b.txt", r + "a.txt"),
                     fs.RenameNoReplace(r + "dir/a2.txt", r + "dir/b.txt")});
     }},
    {"refused rename, then a free one",
     [](IFileSystem& fs, const std::string& r) {
         // The first is recorded but never happens: its undo must leave b.txt alone.
         if (fs.RenameNoReplace(r + "a.txt", r + "dir/b.txt") != EEXIST) return EINVAL;
         return fs.RenameNoReplace(r + "a.txt", r + "dir/z.txt");
     }},
    // Changes recorded in one go before any is made, as the write-behind lanes make them.
    {"shift down recorded ahead",
     [](IFileSystem& fs, const std::string& r) {
         return AheadChanges(fs, r, {{"dir/b.txt", nullptr}, {"dir/c.txt", "dir/b.txt"}});
     }},
    {"swap through a temporary name, recorded ahead",
     [](IFileSystem& fs, const std::string& r) {
         // The rename from the temporary name is recorded when it is made: by then the names it
         // reads are what the earlier ones made them.
         return All({AheadChanges(fs, r, {{"dir/b.txt", "dir/t"}, {"dir/c.txt", "dir/b.txt"}}),
                     fs.RenameNoReplace(r + "dir/t", r + "dir/c.txt")});
     }},
    {"renames recorded ahead, one refused",
     [](IFileSystem& fs, const std::string& r) {
         return AheadChanges(fs, r, {{"dir/b.txt", "dir/c.txt"}, {"dir/b.txt", "dir/x.txt"}}, 0);
     }},
    {"recorded ahead, the last ones never made",
     [](IFileSystem& fs, const std::string& r) {
         // Recorded, then only the first is made: the undo of the others must change nothing.
         std::vector<PendingChange> changes = {
             PendingChange::Of(PendingChange::Kind::Rename, r + "dir/b.txt", r + "dir/x.txt", {}),
             PendingChange::Of(PendingChange::Kind::Delete, r + "dir/c.txt", {}, {}),
             PendingChange::Of(PendingChange::Kind::Rename, r + "a.txt", r + "dir/b.txt", {})};
         if (!g_journal) return fs.RenameNoReplace(r + "dir/b.txt", r + "dir/x.txt");
         if (int err = g_journal->RecordAhead(changes)) return err;
         return g_journal->MakeRecorded(changes[0]);
     }},
    {"replace atomically",
     [](IFileSystem& fs, const std::string& r) {
         return WriteFileAtomically(fs, r + "dir/c.txt", "new c");
     }},
    {"new folder with a file",
     [](IFileSystem& fs, const std::string& r) {
         return All(
             {fs.MakeFolder(r + "new", 0755), WriteFileAtomically(fs, r + "new/f.txt", "f")});
     }},
    // Enough kept files for the commit to delete them on two threads.
    {"delete twenty files",
     [](IFileSystem& fs, const std::string& r) {
         for (int i = 0; i < 20; ++i)
             if (int err = fs.Unlink(r + "many/" + std::to_string(i))) return err;
         return 0;
     }},
    {"mode and time",
     [](IFileSystem& fs, const std::string& r) {
         return All({fs.ChangeMode(r + "a.txt", 0600),
                     fs.SetModifiedTime(r + "a.txt", timespec{1000000000, 0})});
     }},
};

class Journal : public testing::TestWithParam<Change> {
protected:
    void SetUp() override {
        test::MakeFolders(root + "dir");
        test::WriteFile(root + "a.txt", "A");
        test::WriteFile(root + "dir/b.txt", "B");
        test::WriteFile(root + "dir/c.txt", "C");
        test::MakeFolders(root + "many");
        for (int i = 0; i < 20; ++i) test::WriteFile(root + "many/" + std::to_string(i), "M");
        before = test::SnapshotTree(root);
        // What the change makes without a journal, on a copy.
        test::CopyTree(root, expectedRoot);
        EXPECT_EQ(0, GetParam().apply(RealFileSystem(), expectedRoot));
        after = test::SnapshotTree(expectedRoot);
    }

    // Begins a journal on `fs`, makes the change through it and commits or rolls back.
    int Run(IFileSystem& fs, bool commit) {
        CJournal journal(fs, root);
        if (int err = journal.Begin()) return err;
        CJournalingFileSystem journaled(fs, journal);
        g_journal = &journal;
        const int err = GetParam().apply(journaled, root);
        g_journal = nullptr;
        if (err) return err;
        return commit ? journal.Commit() : journal.RollBack();
    }

    test::TempFolder dir;
    const std::string root = dir / "medium/";
    const std::string expectedRoot = dir / "expected/";
    test::Tree before, after;
};

TEST_P(Journal, RollBackPutsTheMediumBackExactly) {
    ASSERT_NE(before, after) << "the change changes nothing";
    ASSERT_EQ(0, Run(RealFileSystem(), false));
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
}

// Also when a removal of the journal's files fails once (a busy device): it is tried again.
TEST_P(Journal, CommitKeepsTheChangeAndRemovesTheJournal) {
    const std::string pristine = dir / "pristine/";
    test::CopyTree(root, pristine);
    for (const char* failingOnce : {"", "/.orvo-journal/log", "/.orvo-journal/work"}) {
        SCOPED_TRACE(failingOnce);
        std::filesystem::remove_all(root);
        test::CopyTree(pristine, root);
        FaultyFileSystem fs;
        if (*failingOnce) {
            fs.Fail(FsOp::Unlink, EIO, failingOnce);
            fs.Fail(FsOp::RemoveFolder, EIO, failingOnce);
        }
        ASSERT_EQ(0, Run(fs, true));
        EXPECT_EQ("", test::TreeDiff(after, test::SnapshotTree(root)));
        EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), root));
    }
}

// The process dies before each of its calls in turn; recovery then gives the medium as it was
// (the commit mark not yet written) or as the change makes it, and reports which.
TEST_P(Journal, KilledAtAnyCallRecoversToBeforeOrAfter) {
    long total = 0, applied = 0;
    {
        test::TempFolder clean;
        test::CopyTree(root, clean / "medium/");
        FaultyFileSystem fs;
        CJournal journal(fs, clean / "medium/");
        ASSERT_EQ(0, journal.Begin());
        CJournalingFileSystem journaled(fs, journal);
        g_journal = &journal;
        ASSERT_EQ(0, GetParam().apply(journaled, clean / "medium/"));
        g_journal = nullptr;
        applied = fs.calls();
        ASSERT_EQ(0, journal.Commit());
        total = fs.calls();
    }
    for (long k = 1; k <= total; ++k) {
        SCOPED_TRACE("killed before call " + std::to_string(k));
        test::TempFolder run;
        const std::string medium = run / "medium/";
        test::CopyTree(root, medium);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FaultyFileSystem fs;
            fs.beforeEach = [k](long n, FsOp, const std::string&) {
                if (n == k) ::raise(SIGKILL);
            };
            CJournal journal(fs, medium);
            if (journal.Begin() == 0) {
                CJournalingFileSystem journaled(fs, journal);
                g_journal = &journal;
                GetParam().apply(journaled, medium);
                journal.Commit();
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << status;

        JournalState found = JournalState::None;
        ASSERT_EQ(0, RecoverJournal(RealFileSystem(), medium, &found));
        const test::Tree now = test::SnapshotTree(medium);
        if (k <= applied) {
            EXPECT_EQ("", test::TreeDiff(before, now));
        }
        // What recovery reports is what the medium holds.
        if (found == JournalState::Unfinished) {
            EXPECT_EQ("", test::TreeDiff(before, now)) << "reported as rolled back";
        } else if (found == JournalState::Committed) {
            EXPECT_EQ("", test::TreeDiff(after, now)) << "reported as finished";
        } else {
            EXPECT_TRUE(now == before || now == after) << test::TreeDiff(before, now);
        }
        // Recovery is done: a second one has nothing to do.
        EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), medium));
        if (HasFailure()) return;
    }
}

// An undo that fails leaves the journal with everything it keeps; a later recovery finishes
// the job.
TEST_P(Journal, FailedUndoKeepsTheJournalForRecovery) {
    FaultyFileSystem fs;
    CJournal journal(fs, root);
    ASSERT_EQ(0, journal.Begin());
    {
        CJournalingFileSystem journaled(fs, journal);
        g_journal = &journal;
        ASSERT_EQ(0, GetParam().apply(journaled, root));
        g_journal = nullptr;
    }
    for (FsOp op : {FsOp::RenameNoReplace, FsOp::Unlink, FsOp::ChangeMode, FsOp::RemoveFolder,
                    FsOp::SetModifiedTime})
        fs.Fail(op, EIO, {}, 0, 1);
    const int first = journal.RollBack();
    if (first != 0) {
        EXPECT_EQ(JournalState::Unfinished, FindJournal(RealFileSystem(), root));
    }
    EXPECT_EQ(0, RecoverJournal(RealFileSystem(), root));
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
}

INSTANTIATE_TEST_SUITE_P(Changes, Journal, testing::ValuesIn(kChanges), test::CaseName());

// A change is made only once its record is durable: a save flushes the log before its file is
// created and once before the rename that puts it in place (with the keeping of the file it
// replaces), and the new file itself; a whole batch recorded ahead costs one flush; the commit
// flushes the file system once, before the commit mark.
TEST(JournalingFileSystem, TheLogIsFlushedOncePerChangeOrBatch) {
    test::TempFolder dir;
    const std::string root = dir / "medium/";
    test::MakeFolders(root);
    test::WriteFile(root + "a.txt", "A");
    for (int i = 0; i < 3; ++i) test::WriteFile(root + std::to_string(i), "n");
    FaultyFileSystem fs;
    CJournal journal(fs, root);
    ASSERT_EQ(0, journal.Begin());
    std::vector<FsOp> flushes;
    fs.beforeEach = [&](long, FsOp op, const std::string&) {
        if (op == FsOp::Sync || op == FsOp::SyncFileSystemOf) flushes.push_back(op);
    };
    CJournalingFileSystem journaled(fs, journal);
    ASSERT_EQ(0, WriteFileAtomically(journaled, root + "a.txt", "new a"));
    ASSERT_EQ(0, WriteFileAtomically(journaled, root + "b.txt", "b"));
    EXPECT_EQ(std::vector<FsOp>(6, FsOp::Sync), flushes);
    flushes.clear();

    std::vector<PendingChange> batch = {
        PendingChange::Of(PendingChange::Kind::Delete, root + "0", {}, {}),
        PendingChange::Of(PendingChange::Kind::Rename, root + "1", root + "0", {}),
        PendingChange::Of(PendingChange::Kind::Rename, root + "2", root + "1", {})};
    ASSERT_EQ(0, journal.RecordAhead(batch));
    for (const PendingChange& c : batch) {
        EXPECT_TRUE(c.recorded);
        ASSERT_EQ(0, journal.MakeRecorded(c));
    }
    EXPECT_EQ((std::vector<FsOp>{FsOp::Sync}), flushes);
    flushes.clear();

    ASSERT_EQ(0, journal.Commit());
    EXPECT_EQ((std::vector<FsOp>{FsOp::SyncFileSystemOf, FsOp::Sync}), flushes);
    EXPECT_EQ("new a", test::ReadFile(root + "a.txt"));
}

// Every change of a medium goes through the journal: a file of the medium that the run did not
// create is never opened for writing in place (its old bytes could not be put back), however
// it is asked for; the run's own new files are.
TEST(JournalingFileSystem, NoFileOfTheMediumIsWrittenInPlace) {
    test::TempFolder dir;
    const std::string root = dir / "medium/";
    test::MakeFolders(root);
    test::WriteFile(root + "a.txt", "A");
    CJournal journal(RealFileSystem(), root);
    ASSERT_EQ(0, journal.Begin());
    CJournalingFileSystem journaled(RealFileSystem(), journal);
    const struct {
        unsigned flags;
        int error;
    } cases[] = {{kOpenWrite, EPERM},
                 {kOpenWrite | kOpenTruncate, EPERM},
                 {kOpenWrite | kOpenCreate, EPERM},
                 {kOpenWrite | kOpenCreate | kOpenExclusive, EEXIST},
                 {kOpenRead | kOpenTruncate, EPERM}};
    for (const auto& c : cases) {
        int fd = -1;
        EXPECT_EQ(c.error, journaled.OpenFile(root + "a.txt", c.flags, 0644, fd)) << c.flags;
        EXPECT_EQ(-1, fd);
        if (fd >= 0) {
            journaled.Write(fd, "X", 1);
            journaled.Close(fd);
        }
    }
    int fd = -1;
    ASSERT_EQ(0, journaled.OpenFile(root + "new.txt", kOpenWrite | kOpenCreate | kOpenExclusive,
                                    0644, fd));
    ASSERT_EQ(0, journaled.Write(fd, "N", 1));
    ASSERT_EQ(0, journaled.Close(fd));
    ASSERT_EQ(0, journaled.OpenFile(root + "new.txt", kOpenWrite | kOpenTruncate, 0644, fd));
    ASSERT_EQ(0, journaled.Close(fd));
    ASSERT_EQ(0, journal.RollBack());
    EXPECT_EQ("A", test::ReadFile(root + "a.txt"));
    EXPECT_FALSE(test::Exists(root + "new.txt"));
}

// The folder "medium/" in `dir`, holding a journal whose log has `records` after its header,
// and an empty kept/ folder. Returns the medium's path, ending in "/".
std::string MediumWithLog(const test::TempFolder& dir, const std::string& records) {
    const std::string root = dir / "medium/";
    test::MakeFolders(root + ".orvo-journal/kept");
    test::WriteFile(root + ".orvo-journal/log", "ORVO-JOURNAL 1\n" + records);
    return root;
}

// The log lies on the medium: a record that names a path outside it is not followed, and
// nothing is changed.
TEST(JournalLog, PathsLeavingTheMediumAreRefused) {
    // One record: its kind, then each field as "<length>:<bytes>".
    const auto record = [](char kind, std::initializer_list<std::string> fields) {
        std::string out(1, kind);
        for (const std::string& f : fields) out += std::to_string(f.size()) + ":" + f;
        return out + "\n";
    };
    const std::string records[] = {
        record('R', {"../outside.txt", "a.txt"}),
        record('C', {"../outside.txt"}),
        record('K', {"a.txt", "../../x.txt"}),
        record('R', {"a.txt", "/tmp/elsewhere"}),
    };
    for (const std::string& r : records) {
        SCOPED_TRACE(r);
        test::TempFolder dir;
        const std::string root = MediumWithLog(dir, r);
        test::WriteFile(root + "a.txt", "A");
        test::WriteFile(dir / "outside.txt", "outside");
        const test::Tree medium = test::SnapshotTree(root);
        EXPECT_EQ(EINVAL, RecoverJournal(RealFileSystem(), root));
        EXPECT_EQ("outside", test::ReadFile(dir / "outside.txt"));
        EXPECT_EQ("", test::TreeDiff(medium, test::SnapshotTree(root)));
    }
}

// Mode records give back permission bits under the umask, on files only: a log on a medium from
// elsewhere cannot make a file set-user-ID, nor open a file or a folder to other users.
TEST(JournalLog, ModeRecordsOpenNothing) {
    struct Case {
        const char* record;
        const char* path;  // whose mode is checked
        mode_t mode;       // it has afterwards
        int err;           // of the recovery
    };
    const Case cases[] = {
        {"M5:a.out6:106755\n", "a.out", 0755, 0}, {"M5:a.out3:777\n", "a.out", 0755, 0},
        {"M1:.3:777\n", "", 0700, EINVAL},        {"M3:dir3:777\n", "dir", 0700, EINVAL},
        {"E3:new4:7777\n", "new", 0755, 0},
    };
    struct Umask {
        mode_t before = ::umask(022);
        ~Umask() { ::umask(before); }
    } umask;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        test::TempFolder dir;
        const std::string root = MediumWithLog(dir, c.record);
        test::MakeFolders(root + "dir");
        test::WriteFile(root + "a.out", "#!/bin/sh\n");
        for (const char* path : {"", "dir", "a.out"})
            ASSERT_EQ(0, ::chmod((root + path).c_str(), *path == 'a' ? 0600 : 0700));
        EXPECT_EQ(c.err, RecoverJournal(RealFileSystem(), root));
        struct stat st {};
        ASSERT_EQ(0, ::stat((root + c.path).c_str(), &st));
        EXPECT_EQ(c.mode, st.st_mode & 07777);
    }
}

// Records that no journal writes (an unknown kind, a wrong number of fields) mark a log that is
// not ours: it is refused whole, before anything is undone. Each record has at most three
// fields, so reading a log costs memory in proportion to its size.
TEST(JournalLog, RecordsNoJournalWritesAreRefused) {
    const char* const logs[] = {
        "C5:a.txt\nZ5:a.txt\n", "C5:a.txt\nC5:a.txt5:b.txt\n",   "C5:a.txt\nR5:a.txt\n",
        "C5:a.txt\nX1:x\n",     "C5:a.txt\nT5:a.txt1:01:02:0\n",
    };
    for (const char* records : logs) {
        SCOPED_TRACE(records);
        test::TempFolder dir;
        const std::string root = MediumWithLog(dir, records);
        test::WriteFile(root + "a.txt", "A");
        EXPECT_EQ(EINVAL, RecoverJournal(RealFileSystem(), root));
        EXPECT_EQ("A", test::ReadFile(root + "a.txt"));
        EXPECT_TRUE(test::Exists(root + ".orvo-journal/log"));
    }
}

// What recovery cannot see (a folder it may not read, a failing disk) is not taken for "not
// there", nor what it cannot remove for gone: it stops with that error and keeps the log,
// instead of skipping an undo or leaving kept files that no log says where they belong.
TEST(JournalLog, WhatCannotBeSeenStopsRecovery) {
    struct Case {
        const char* name;
        const char* records;
        FsOp op;  // fails with `injected` for paths holding `pathContains`
        const char* pathContains;
        int injected;
        int err;  // of the recovery
    };
    const Case cases[] = {
        {"renamed file's new place", "R5:a.txt5:x.txt\n", FsOp::Lstat, "x.txt", EIO, EIO},
        {"renamed file's old place", "R5:a.txt5:x.txt\n", FsOp::Lstat, "a.txt", EIO, EIO},
        {"kept file", "K5:a.txt1:0\n", FsOp::Lstat, "kept/0", EACCES, EACCES},
        // The removal of a committed journal stops where it cannot go on, and says why (not
        // that a folder was left not empty): kept/0 stays where it is.
        {"kept folder of a committed run", "K5:a.txt1:0\nX\n", FsOp::ListFolder, "kept", EACCES,
         EACCES},
        {"kept file of a committed run", "K5:a.txt1:0\nX\n", FsOp::Unlink, "kept/0", EROFS, EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string root = MediumWithLog(dir, c.records);
        // a.txt was renamed to x.txt, or kept as kept/0.
        test::WriteFile(root + (c.records[0] == 'R' ? "x.txt" : ".orvo-journal/kept/0"), "A");
        const test::Tree before = test::SnapshotTree(root);
        FaultyFileSystem fs;
        fs.Fail(c.op, c.injected, c.pathContains, 0, -1);
        EXPECT_EQ(c.err, RecoverJournal(fs, root));
        EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
    }
}

// A rename made as a link and an unlink (ntfs-3g, or no RENAME_NOREPLACE) and cut short between
// the two leaves both names on one file: recovery drops the name the rename added.
TEST(JournalLog, RenameCutShortAfterItsLinkIsUndone) {
    const struct {
        const char* records;
        const char* added;  // the second name of a.txt
    } cases[] = {{"R5:a.txt5:x.txt\n", "x.txt"}, {"K5:a.txt1:0\n", ".orvo-journal/kept/0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        test::TempFolder dir;
        const std::string root = MediumWithLog(dir, c.records);
        test::WriteFile(root + "a.txt", "A");
        test::WriteFile(root + "b.txt", "B");
        ASSERT_EQ(0, ::link((root + "a.txt").c_str(), (root + c.added).c_str()));
        IFileSystem& fs = RealFileSystem();
        EXPECT_EQ(0, RecoverJournal(fs, root));
        EXPECT_EQ((std::map<std::string, std::string>{{"a.txt", "A"}, {"b.txt", "B"}}),
                  test::TreeContents(root, true));
    }
}

// A log that a conversion cannot have written is not read: a FIFO (the read would wait for ever),
// a sparse file of more than 64 MiB, a link. Recovery leaves the medium alone and says why.
TEST(JournalLog, LogThatNoConversionWroteIsNotRead) {
    struct Case {
        const char* name;
        std::function<void(const std::string& log, const std::string& elsewhere)> make;
        int err;
    };
    const Case cases[] = {
        {"FIFO",
         [](const std::string& log, const std::string&) {
             ASSERT_EQ(0, ::mkfifo(log.c_str(), 0600));
         },
         EINVAL},
        {"sparse, above the limit",
         [](const std::string& log, const std::string&) {
             test::WriteFile(log, "ORVO-JOURNAL 1\n");
             ASSERT_EQ(0, ::truncate(log.c_str(), off_t{65} << 20));
         },
         EFBIG},
        {"link to a log elsewhere",
         [](const std::string& log, const std::string& elsewhere) {
             test::WriteFile(elsewhere, "ORVO-JOURNAL 1\nC5:a.txt\n");
             ASSERT_EQ(0, ::symlink(elsewhere.c_str(), log.c_str()));
         },
         EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string root = dir / "medium/";
        test::MakeFolders(root + ".orvo-journal/kept");
        test::WriteFile(root + "a.txt", "A");
        c.make(root + ".orvo-journal/log", dir / "log");
        // In a child, so a read that waits fails the test instead of stopping it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            if (FindJournal(RealFileSystem(), root) == JournalState::None) ::_exit(100);
            ::_exit(RecoverJournal(RealFileSystem(), root));
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed: " << status;
        EXPECT_EQ(c.err, WEXITSTATUS(status));
        EXPECT_EQ("A", test::ReadFile(root + "a.txt"));
        EXPECT_TRUE(test::Exists(root + ".orvo-journal/kept"));
    }
}

// A record write that fails part-way (a full disk) leaves part of the record in the log: no
// change may be recorded after it, or the log could no longer be read back. The change it was
// for is not made, and the run is still rolled back exactly.
TEST(JournalLog, NoRecordFollowsOneCutShort) {
    test::TempFolder dir;
    const std::string root = dir / "medium/";
    test::MakeFolders(root);
    test::WriteFile(root + "a.txt", "A");
    test::WriteFile(root + "b.txt", "B");
    const test::Tree before = test::SnapshotTree(root);
    FaultyFileSystem fs;
    CJournal journal(fs, root);
    ASSERT_EQ(0, journal.Begin());
    CJournalingFileSystem journaled(fs, journal);
    ASSERT_EQ(0, journaled.RenameNoReplace(root + "a.txt", root + "a2.txt"));

    fs.Fail(FsOp::Write, ENOSPC);  // writes half of the record, then fails
    EXPECT_EQ(ENOSPC, journaled.RenameNoReplace(root + "b.txt", root + "b2.txt"));
    // Room again: a retry is refused all the same, and changes nothing.
    EXPECT_EQ(ENOSPC, journaled.RenameNoReplace(root + "b.txt", root + "b2.txt"));
    EXPECT_EQ("B", test::ReadFile(root + "b.txt"));

    EXPECT_EQ(0, journal.RollBack());
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
}

// A journal with no record changed nothing: recovery removes it and reports what it was, a
// conversion rolled back before its first change or one whose journal was almost removed. A
// draft's log is never applied.
TEST(JournalLog, JournalWithoutRecordsIsRemoved) {
    struct Case {
        const char* name;
        const char* folder;  // of the journal
        const char* log;     // nullptr: none
        bool scratch;        // work/scratch is there
        JournalState found;
        bool draftBeside = false;  // the log's draft at the root, as Begin makes it
    };
    const Case cases[] = {
        {"log empty", ".orvo-journal", "", true, JournalState::Unfinished},
        {"log cut short in its header", ".orvo-journal", "ORVO-JOU", true,
         JournalState::Unfinished},
        {"header only", ".orvo-journal", "ORVO-JOURNAL 1\n", false, JournalState::Unfinished},
        {"scratch folder, no log", ".orvo-journal", nullptr, true, JournalState::Unfinished},
        {"no log, nothing else", ".orvo-journal", nullptr, false, JournalState::Committed},
        {"draft", ".orvo-journal-new", "ORVO-JOURNAL 1\nC5:a.txt\n", true,
         JournalState::Unfinished},
        {"Begin cut short: folder made, log not moved in", ".orvo-journal", nullptr, false,
         JournalState::Unfinished, true},
        {"Begin cut short: scratch folders made", ".orvo-journal", nullptr, true,
         JournalState::Unfinished, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string root = dir / "medium/";
        test::MakeFolders(root);
        test::WriteFile(root + "a.txt", "A");
        const test::Tree before = test::SnapshotTree(root);
        const std::string journal = root + c.folder + "/";
        test::MakeFolders(journal);
        if (c.scratch) {
            test::MakeFolders(journal + "work");
            test::WriteFile(journal + "work/scratch", "s");
        }
        if (c.log) test::WriteFile(journal + "log", c.log);
        if (c.draftBeside) test::WriteFile(root + kJournalDraftName, "ORVO-JOURNAL 1\n");
        EXPECT_EQ(c.found, FindJournal(RealFileSystem(), root));
        JournalState found = JournalState::None;
        EXPECT_EQ(0, RecoverJournal(RealFileSystem(), root, &found));
        EXPECT_EQ(c.found, found);
        EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), root));
        EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
    }
}

// Begin builds the journal under another name and renames it into place; a draft that an
// earlier Begin left is removed first.
TEST(JournalLog, BeginReplacesADraftLeftBehind) {
    test::TempFolder dir;
    const std::string root = dir / "medium/";
    test::MakeFolders(root);
    test::WriteFile(root + "a.txt", "A");
    const test::Tree before = test::SnapshotTree(root);
    test::MakeFolders(root + kJournalDraftName + "/kept");
    test::WriteFile(root + kJournalDraftName + "/kept/0", "left behind");
    CJournal journal(RealFileSystem(), root);
    ASSERT_EQ(0, journal.Begin());
    EXPECT_FALSE(test::Exists(root + kJournalDraftName));
    EXPECT_EQ("ORVO-JOURNAL 2\n", test::ReadFile(root + ".orvo-journal/log"));
    EXPECT_EQ(EEXIST, CJournal(RealFileSystem(), root).Begin());
    ASSERT_EQ(0, journal.RollBack());
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
}

}  // namespace
}  // namespace orvo
