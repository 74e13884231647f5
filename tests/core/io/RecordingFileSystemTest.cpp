// CRecordingFileSystem: after a sequence of operations it answers as the real file system does
// after the same sequence, the real tree is never touched, and its plan names the changes
// folded into what they mean for the medium.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "core/sys/AtomicReplace.h"
#include "core/sys/CopyFile.h"
#include "core/sys/RecordingFileSystem.h"

namespace orvo {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// PlannedOp and not in the unnamed one below. A failed plan comparison then prints readable
// operations instead of raw bytes.
static void PrintTo(const PlannedOp& op, std::ostream* os) {
    *os << op.op << " [" << op.from << "] -> [" << op.to << "]";
}

namespace {

// Each value has its case in Apply. Most are a single call on the file system, while Put, Create,
// Atomic, Copy and Rewrite take several, so they also test how the calls work together.
enum class Op {
    Put,
    Create,
    Atomic,
    Copy,
    Rewrite,  // the bytes of `a` read and written to `b` atomically, not as a copy
    Move,
    MoveNew,
    Delete,
    MkDir,
    RmDir,
    Mode,
    ReadOnly,
    Time
};

// One call (or helper) on the file system, with paths relative to a root, and the errno it
// must give.
struct Step {
    Op op;
    std::string a;
    std::string b = {};  // the second path, or the bytes of Put, Create and Atomic
    int expect = 0;      // kAsReal: whatever the real file system gives (it depends on the user)
};

// Success is 0 and errno values are positive, so -1 cannot be mistaken for a result that a step
// expects.
constexpr int kAsReal = -1;

// View shows a modified time when its seconds equal this value. Times that come from the clock
// differ between two trees and would spoil the comparison.
constexpr time_t kFixedTime = 1476100000;

// The root is joined to the paths as plain text, so it must end in a slash. For Put, Create and
// Atomic the second string holds bytes, and the path b built from it is not used.
int Apply(IFileSystem& fs, const std::string& root, const Step& s) {
    const std::string a = root + s.a, b = root + s.b;
    // Put and Create differ in one flag: truncating accepts an existing file, exclusive creation
    // answers EEXIST. With kOpenNoFollow, Put on a link gives ELOOP instead of writing to the
    // target.
    const auto put = [&](unsigned flags) {
        int fd = -1;
        if (int err = fs.OpenFile(a, kOpenWrite | kOpenCreate | kOpenNoFollow | flags, 0644, fd))
            return err;
        const int err = fs.Write(fd, s.b.data(), s.b.size());
        const int closeErr = fs.Close(fd);
        // The file is closed even when the write failed, and the write error, being the first, is
        // the one reported.
        return err ? err : closeErr;
    };
    switch (s.op) {
        case Op::Put:
            return put(kOpenTruncate);
        case Op::Create:
            return put(kOpenExclusive);
        case Op::Atomic:
            return WriteFileAtomically(fs, a, s.b);
        case Op::Copy:
            return CopyFileReplacing(fs, a, b);
        // Goes through plain Read and Write calls so that the recorder sees no copy helper at
        // work. One read of up to 256 bytes is enough for the short files of these tests. After
        // the first error the later steps are skipped, the input is still closed, and Commit is
        // not reached.
        case Op::Rewrite: {
            int in = -1;
            if (int err = fs.OpenFile(a, kOpenRead, 0, in)) return err;
            CAtomicReplace out(fs, b);
            char buffer[256];
            std::size_t got = 0;
            int err = out.Create(0644);
            if (!err) err = fs.Read(in, buffer, sizeof buffer, got);
            if (!err) err = fs.Write(out.fd(), buffer, got);
            if (!err) err = out.Flush();
            fs.Close(in);
            return err ? err : out.Commit();
        }
        case Op::Move:
            return fs.Rename(a, b);
        case Op::MoveNew:
            return fs.RenameNoReplace(a, b);
        case Op::Delete:
            return fs.Unlink(a);
        case Op::MkDir:
            return fs.MakeFolder(a, 0755);
        case Op::RmDir:
            return fs.RemoveFolder(a);
        case Op::Mode:
            return fs.ChangeMode(a, 0600);
        // Mode 0555 on a folder takes away the right to add, rename or remove names directly in
        // it. Folders further down keep their own modes: with "sub" read-only, sub/deep/c.txt can
        // still be deleted.
        case Op::ReadOnly:
            return fs.ChangeMode(a, 0555);
        case Op::Time:
            return fs.SetModifiedTime(a, timespec{kFixedTime, 0});
    }
    return -1;
}

// Every entry below `root` as `fs` shows it: type, permission bits, the bytes of a file, and
// its time when the test set it (or every time, with `allTimes`).
std::map<std::string, std::string> View(IFileSystem& fs, const std::string& root,
                                        bool allTimes = false, const std::string& relative = {}) {
    // The map is keyed by path relative to the root, so views of different roots, and of different
    // file systems, can be compared directly.
    std::map<std::string, std::string> view;
    std::vector<FolderEntry> entries;
    EXPECT_EQ(0, fs.ListFolder(root + relative, entries)) << relative;
    for (const FolderEntry& e : entries) {
        const std::string path = relative + e.name;
        FileStat st;
        EXPECT_EQ(0, fs.Lstat(root + path, st)) << path;
        // The type is reported twice, by the listing and by Lstat, and the two must agree. This
        // matters for the overlay, which has to answer both calls for entries it has changed.
        EXPECT_EQ(e.type, st.type) << path;
        std::string& line = view[path];
        line = std::to_string(static_cast<int>(st.type)) + " " + std::to_string(st.mode);
        if (allTimes || st.modified.tv_sec == kFixedTime)
            line += " t" + std::to_string(st.modified.tv_sec) + "." +
                    std::to_string(st.modified.tv_nsec);
        // A link adds nothing beyond its type and mode: Lstat describes the link itself, and its
        // target is neither read nor entered.
        if (st.type == FileType::File) {
            std::string bytes;
            EXPECT_EQ(0, ReadWholeFile(fs, root + path, bytes)) << path;
            // The size from Lstat must match the bytes that can be read, also for files that exist
            // in the overlay alone.
            EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), st.size) << path;
            line += " " + bytes;
        } else if (st.type == FileType::Folder) {
            // Keys from the subfolder all begin with its path and a slash, so none can clash with
            // a key already here and merge takes them all over.
            view.merge(View(fs, root, allTimes, path + "/"));
        }
    }
    return view;
}

// a.txt, ln -> a.txt, empty/, sub/b.txt, sub/deep/c.txt; modes set, not left to the umask.
void MakeTree(const std::string& root) {
    test::MakeFolders(root + "sub/deep");
    test::MakeFolders(root + "empty");
    test::WriteFile(root + "a.txt", "alpha");
    test::WriteFile(root + "sub/b.txt", "beta");
    test::WriteFile(root + "sub/deep/c.txt", "gamma");
    // The relative target makes the link point to the a.txt of its own tree, whether that is the
    // real one or the mirror.
    ASSERT_EQ(0, ::symlink("a.txt", (root + "ln").c_str()));
    for (const char* file : {"a.txt", "sub/b.txt", "sub/deep/c.txt"})
        ::chmod((root + file).c_str(), 0644);
    for (const char* folder : {"", "empty", "sub", "sub/deep"})
        ::chmod((root + folder).c_str(), 0755);
}

// The steps run in order on one fresh tree, so a later step may rely on what an earlier one did.
struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

// Two equal trees are made. Every step is done for real on the mirror and through the overlay on
// the other tree, then errors and resulting views are compared. The mirror thus serves as the
// reference, and the tree below the overlay must end exactly as it began.
TEST(RecordingFileSystem, AnswersAsTheRealFileSystemAndChangesNothing) {
    const SequenceCase cases[] = {
        {"create, then create again",
         {{Op::Create, "new.txt", "n"}, {Op::Create, "new.txt", "x", EEXIST}}},
        {"overwrite and replace", {{Op::Put, "a.txt", "A2"}, {Op::Atomic, "sub/b.txt", "B2"}}},
        {"a copy keeps the bytes it was made from",
         {{Op::Copy, "a.txt", "sub/copy.txt"}, {Op::Put, "a.txt", "changed"}}},
        {"renamed, then its old name reused",
         {{Op::Move, "a.txt", "moved.txt"}, {Op::Create, "a.txt", "again"}}},
        {"rename replaces, rename without replacing refuses",
         {{Op::MoveNew, "a.txt", "sub/b.txt", EEXIST}, {Op::Move, "a.txt", "sub/b.txt"}}},
        {"deleted, then a folder in its place",
         {{Op::Delete, "a.txt"}, {Op::MkDir, "a.txt"}, {Op::Create, "a.txt/inner", "i"}}},
        {"folders removed",
         {{Op::RmDir, "sub", "", ENOTEMPTY},
          {Op::RmDir, "empty"},
          {Op::RmDir, "empty", "", ENOENT},
          {Op::MkDir, "empty/x", "", ENOENT},
          {Op::Delete, "sub/deep/c.txt"},
          {Op::RmDir, "sub/deep"}}},
        {"a folder renamed with changed files inside",
         {{Op::Put, "sub/b.txt", "B3"},
          {Op::Delete, "sub/deep/c.txt"},
          {Op::Create, "sub/deep/new.txt", "new"},
          {Op::Move, "sub", "renamed"},
          {Op::Create, "sub", "a file where the folder was"},
          {Op::Move, "renamed/deep/new.txt", "renamed/deep/c.txt"},
          {Op::Move, "empty", "renamed/deep", ENOTEMPTY},
          {Op::Move, "empty", "renamed/deep/empty"}}},
        {"errors",
         {{Op::Delete, "sub", "", EISDIR},
          {Op::RmDir, "a.txt", "", ENOTDIR},
          {Op::Move, "sub", "sub/deep/x", EINVAL},
          {Op::MkDir, "a.txt/x", "", ENOTDIR},
          {Op::Move, "missing", "x", ENOENT},
          {Op::Copy, "missing", "x", ENOENT},
          {Op::Copy, "sub", "x", EISDIR},
          {Op::Create, "sub/deep/c.txt/x", "", ENOTDIR},
          {Op::Create, "nowhere/x", "", ENOENT},
          {Op::Move, "a.txt", "sub", EISDIR},
          {Op::Move, "sub", "a.txt", ENOTDIR},
          {Op::Move, "empty", "sub", ENOTEMPTY},
          {Op::MkDir, "sub", "", EEXIST}}},
        {"modes and times",
         {{Op::Mode, "a.txt"},
          {Op::Time, "sub/b.txt"},
          {Op::ReadOnly, "sub"},
          {Op::Time, "empty"}}},
        {"a read-only folder refuses changes unless the user is root",
         {{Op::ReadOnly, "sub"},
          {Op::Create, "sub/x", "x", kAsReal},
          {Op::Move, "sub/b.txt", "b.txt", kAsReal},
          {Op::Delete, "sub/deep/c.txt"},
          {Op::Delete, "sub/b.txt", "", kAsReal}}},
        {"links are not followed by name operations",
         {{Op::Create, "ln", "x", EEXIST},
          {Op::Put, "ln", "x", ELOOP},
          {Op::Move, "ln", "ln2"},
          {Op::Delete, "ln2"}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        // The trailing slashes are needed, as Apply, View and MakeTree append names directly to
        // the root.
        const std::string real = dir / "real/", mirror = dir / "mirror/";
        ASSERT_NO_FATAL_FAILURE(MakeTree(real));
        ASSERT_NO_FATAL_FAILURE(MakeTree(mirror));
        // Taken with all times, so that even a rewrite of the same bytes would show as a changed
        // modified time.
        const auto before = View(RealFileSystem(), real, true);
        {
            // The inner block ends the overlay before the last check, which therefore also covers
            // what its destructor does.
            CRecordingFileSystem overlay(RealFileSystem());
            for (const Step& s : c.steps) {
                SCOPED_TRACE(s.a + " " + s.b);
                const int err = Apply(RealFileSystem(), mirror, s);
                // For kAsReal the fixed expectation is dropped, but the overlay must still match
                // the real answer below. Creating a file in a read-only folder, for example,
                // succeeds for root and fails for other users.
                if (s.expect != kAsReal) {
                    EXPECT_EQ(s.expect, err);
                }
                EXPECT_EQ(err, Apply(overlay, real, s));
            }
            // Without allTimes, just the times set by Op::Time take part, since the two trees were
            // made at slightly different moments.
            EXPECT_EQ(View(RealFileSystem(), mirror), View(overlay, real));
        }
        EXPECT_EQ(before, View(RealFileSystem(), real, true));
    }
}

// Whether `fd` is a descriptor of this process.
bool IsOpen(int fd) {
    // F_GETFD changes nothing and fails with EBADF when the number is not an open descriptor.
    return ::fcntl(fd, F_GETFD) != -1;
}

// The overlay hands out two kinds of numbers, told apart by kFirstOverlayFd: real descriptors
// below it, its own from there upwards. Read, Write, Sync and Close have to pick the right side
// from the number alone.
TEST(RecordingFileSystem, DescriptorsNeverCollideWithRealOnes) {
    test::TempFolder dir;
    test::WriteFile(dir / "a.txt", "alpha");
    // Declared outside the block and deliberately left open in it, to see at the end that the
    // overlay closes what its caller did not.
    int untouched = -1;
    {
        CRecordingFileSystem overlay(RealFileSystem());
        // An unchanged file is read through a real descriptor...
        ASSERT_EQ(0, overlay.OpenFile(dir / "a.txt", kOpenRead, 0, untouched));
        EXPECT_LT(untouched, CRecordingFileSystem::kFirstOverlayFd);
        EXPECT_TRUE(IsOpen(untouched));

        // ...a file of the overlay through a private number that is no real descriptor.
        int written = -1;
        ASSERT_EQ(0, overlay.OpenFile(dir / "b.txt", kOpenWrite | kOpenCreate, 0644, written));
        EXPECT_GE(written, CRecordingFileSystem::kFirstOverlayFd);
        EXPECT_FALSE(IsOpen(written));
        EXPECT_EQ(0, overlay.Write(written, "bravo", 5));
        char buffer[8];
        std::size_t got = 0;
        // The file was opened for writing only, so reading it gives EBADF, as a real descriptor
        // would. The next line checks the opposite case: writing to a real descriptor opened for
        // reading.
        EXPECT_EQ(EBADF, overlay.Read(written, buffer, sizeof buffer, got));
        EXPECT_EQ(EBADF, overlay.Write(untouched, "x", 1));
        EXPECT_EQ(0, overlay.Sync(written));
        EXPECT_EQ(0, overlay.Close(written));
        // Once closed, the number is dead: a second Close or a Sync must fail instead of reaching
        // the file again.
        EXPECT_EQ(EBADF, overlay.Close(written));
        EXPECT_EQ(EBADF, overlay.Sync(written));

        int reread = -1;
        // The bytes of b.txt live in the overlay and not on disk, so opening it for reading gives
        // a private number as well.
        ASSERT_EQ(0, overlay.OpenFile(dir / "b.txt", kOpenRead, 0, reread));
        EXPECT_GE(reread, CRecordingFileSystem::kFirstOverlayFd);
        ASSERT_EQ(0, overlay.Read(reread, buffer, sizeof buffer, got));
        // The length must come from got, because Read puts no terminating zero into the buffer.
        EXPECT_EQ("bravo", std::string(buffer, got));
        EXPECT_EQ(0, overlay.Close(reread));

        // A renamed file is the same entry under its new name.
        FileStat old, renamed;
        // Device and inode are how a program recognises a file again, so the overlay has to keep
        // both across a rename.
        ASSERT_EQ(0, overlay.Stat(dir / "a.txt", old));
        ASSERT_EQ(0, overlay.Rename(dir / "a.txt", dir / "c.txt"));
        ASSERT_EQ(0, overlay.Stat(dir / "c.txt", renamed));
        EXPECT_EQ(old.device, renamed.device);
        EXPECT_EQ(old.inode, renamed.inode);
        // On disk nothing has happened: b.txt was not made, and a.txt still has its old name.
        EXPECT_FALSE(test::Exists(dir / "b.txt"));
        EXPECT_TRUE(test::Exists(dir / "a.txt"));
    }
    EXPECT_FALSE(IsOpen(untouched));  // closed with the overlay
}

struct PlanCase {
    const char* name;
    std::vector<Step> steps;
    // Entries without a source or without a target leave that path empty, as "write" and "delete"
    // do.
    std::vector<PlannedOp> plan;  // paths relative to the test folder
};

// Each case plays its steps on an overlay and compares the folded plan, order included. Here "m"
// stands for the medium and "work" for the scratch folder, whose own changes count only when a
// later change to the medium needs them.
TEST(RecordingFileSystem, PlanFoldsTheChanges) {
    // Watch how replacing a file is told. An atomic write onto m/a.txt is one "write", while a
    // copy or rename onto an existing file is a "delete" of it followed by the "copy" or "rename".
    // A copy whose source was written in the work folder becomes a "write", as that source has no
    // origin on the medium.
    const PlanCase cases[] = {
        {"an atomic replacement is one write",
         {{Op::Atomic, "m/a.txt", "new"}},
         {{"write", "", "m/a.txt"}}},
        {"writes of one file in a row are one",
         {{Op::Atomic, "m/a.txt", "1"}, {Op::Atomic, "m/a.txt", "2"}},
         {{"write", "", "m/a.txt"}}},
        {"a copy through a temporary file",
         {{Op::Copy, "m/a.txt", "m/sub/c.txt"}},
         {{"copy", "m/a.txt", "m/sub/c.txt"}}},
        {"bytes read and written again by the program are a write, not a copy",
         {{Op::Rewrite, "m/a.txt", "m/c.txt"}},
         {{"write", "", "m/c.txt"}}},
        {"a copy of an empty file",
         {{Op::Create, "m/e.txt", ""}, {Op::Copy, "m/e.txt", "m/f.txt"}},
         {{"write", "", "m/e.txt"}, {"copy", "m/e.txt", "m/f.txt"}}},
        {"renames and deletions",
         {{Op::MoveNew, "m/a.txt", "m/b.txt"}, {Op::Delete, "m/sub/b.txt"}},
         {{"rename", "m/a.txt", "m/b.txt"}, {"delete", "m/sub/b.txt", ""}}},
        {"a file written in the work folder and copied in is a write",
         {{Op::Create, "work/x.txt", "text"},
          {Op::Mode, "work/x.txt"},
          {Op::Copy, "work/x.txt", "m/a.txt"},
          {Op::Delete, "work/x.txt"}},
         {{"write", "", "m/a.txt"}}},
        {"a file saved to the work folder and used later",
         {{Op::Copy, "m/a.txt", "work/a.txt"},
          {Op::Copy, "m/sub/b.txt", "m/a.txt"},
          {Op::Copy, "work/a.txt", "m/sub/b.txt"},
          {Op::Delete, "work/a.txt"}},
         {{"copy", "m/a.txt", "work/a.txt"},
          {"delete", "m/a.txt", ""},
          {"copy", "m/sub/b.txt", "m/a.txt"},
          {"delete", "m/sub/b.txt", ""},
          {"copy", "work/a.txt", "m/sub/b.txt"}}},
        {"a copy onto a file deletes that file first",
         {{Op::Copy, "m/a.txt", "m/sub/b.txt"}},
         {{"delete", "m/sub/b.txt", ""}, {"copy", "m/a.txt", "m/sub/b.txt"}}},
        {"a rename onto a file deletes that file first",
         {{Op::Move, "m/sub/b.txt", "m/a.txt"}},
         {{"delete", "m/a.txt", ""}, {"rename", "m/sub/b.txt", "m/a.txt"}}},
        {"a file of the work folder renamed onto a file",
         {{Op::Copy, "m/a.txt", "work/a.txt"}, {Op::Move, "work/a.txt", "m/sub/b.txt"}},
         {{"copy", "m/a.txt", "work/a.txt"},
          {"delete", "m/sub/b.txt", ""},
          {"rename", "work/a.txt", "m/sub/b.txt"}}},
        {"scratch files never used leave nothing",
         {{Op::Copy, "m/a.txt", "work/a.txt"},
          {Op::Move, "work/a.txt", "work/b.txt"},
          {Op::Delete, "work/b.txt"},
          {Op::Create, "work/y.txt", "y"},
          {Op::MkDir, "work/sub"}},
         {}},
        {"a probe file and folder leave nothing",
         {{Op::Create, "m/CHK0001.TMP", "1"},
          {Op::Delete, "m/CHK0001.TMP"},
          {Op::MkDir, "m/probe"},
          {Op::RmDir, "m/probe"}},
         {}},
        {"a new folder with a file",
         {{Op::MkDir, "m/new"}, {Op::Create, "m/new/f.txt", "f"}},
         {{"create", "", "m/new"}, {"write", "", "m/new/f.txt"}}},
        {"a file of the medium moved to the work folder",
         {{Op::Move, "m/a.txt", "work/a.txt"}, {Op::Delete, "work/a.txt"}},
         {{"rename", "m/a.txt", "work/a.txt"}}},
        {"a file of the medium emptied and removed",
         {{Op::Delete, "m/sub/b.txt"}, {Op::RmDir, "m/sub"}},
         {{"delete", "m/sub/b.txt", ""}, {"delete", "m/sub", ""}}},
        {"failed calls, modes and times are no changes",
         {{Op::Copy, "m/missing", "m/x", ENOENT},
          {Op::MoveNew, "m/a.txt", "m/sub/b.txt", EEXIST},
          {Op::Mode, "m/a.txt"},
          {Op::Time, "m/sub"}},
         {}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        test::MakeFolders(dir / "m/sub");
        test::WriteFile(dir / "m/a.txt", "alpha");
        test::WriteFile(dir / "m/sub/b.txt", "beta");
        const auto before = test::TreeContents(dir.path(), true);

        CRecordingFileSystem overlay(RealFileSystem());
        // Must come before the steps. The test makes no "work" folder on disk, yet steps create
        // files in it, so the overlay has to answer as if it existed.
        ASSERT_EQ(0, overlay.SetScratchFolder(dir / "work"));
        for (const Step& s : c.steps) EXPECT_EQ(s.expect, Apply(overlay, dir.path(), s)) << s.a;
        std::vector<PlannedOp> expected = c.plan;
        for (PlannedOp& op : expected) {
            // An empty path means there is none and must stay empty. Joined to the folder it would
            // become a real path and the comparison would fail.
            if (!op.from.empty()) op.from = dir / op.from;
            if (!op.to.empty()) op.to = dir / op.to;
        }
        EXPECT_EQ(expected, overlay.Plan());
        // Checked while the overlay is still alive: recording and asking for the plan must both
        // leave the disk as it was.
        EXPECT_EQ(before, test::TreeContents(dir.path(), true));
    }
}

}  // namespace
}  // namespace orvo
