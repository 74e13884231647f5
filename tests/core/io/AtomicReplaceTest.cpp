// CAtomicReplace: the target holds the old or the whole new content, and nothing is left
// beside it, whatever call fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "core/sys/AtomicReplace.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;

// The whole replacement as its users run it; returns the first errno.
int Replace(IFileSystem& fs, const std::string& target, const std::string& data,
            bool noReplace = false) {
    // An early return destroys `replace` before the caller gets the errno, so a test that lists
    // the folder afterwards also sees what a failed step left there.
    CAtomicReplace replace(fs, target, "t");
    if (int err = replace.Create(0640)) return err;
    if (int err = fs.Write(replace.fd(), data.data(), data.size())) return err;
    // The content has to reach the disk before the rename: otherwise a crash could leave the new
    // name on incomplete data.
    if (int err = replace.Flush()) return err;
    return noReplace ? replace.CommitNoReplace() : replace.Commit();
}

// Lists through the real file system, so injected faults and call counts don't touch the check.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<FolderEntry> entries;
    EXPECT_EQ(0, RealFileSystem().ListFolder(folder, entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    return names;
}

TEST(AtomicReplace, ReplacesTheTargetAndLeavesNothingBeside) {
    test::TempFolder dir;
    const std::string target = dir / "SURV_TSK.XML";
    test::WriteFile(target, "old");
    FaultyFileSystem fs;
    // The first two temporary names are taken: the next ones are tried.
    fs.Fail(FsOp::OpenFile, EEXIST, ".orvo-t-", 0, 2);
    ASSERT_EQ(0, Replace(fs, target, "new content"));
    EXPECT_EQ("new content", test::ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"SURV_TSK.XML"}, Names(dir.path()));
    struct stat st;
    ASSERT_EQ(0, ::stat(target.c_str(), &st));
    // 0640 is the mode given to Create; the mask drops the file type bits that st_mode also
    // carries.
    EXPECT_EQ(0640u, st.st_mode & 07777);
    // Two names refused with EEXIST plus the one that was free make three calls.
    EXPECT_EQ(3, fs.CallsOf(FsOp::OpenFile));
}

TEST(AtomicReplace, AFailedStepKeepsTheOldFile) {
    struct Case {
        const char* name;
        FsOp op;
        int error;
        // How many calls fail; -1 fails every one, so the search for a free name has to give up
        // and return EEXIST.
        int times;
    };
    // Only EEXIST may lead to another name. "create" fails just once, so a second try after EACCES
    // would succeed and Replace would return 0 instead of the error.
    const Case cases[] = {
        {"create", FsOp::OpenFile, EACCES, 1}, {"every name taken", FsOp::OpenFile, EEXIST, -1},
        {"write", FsOp::Write, ENOSPC, 1},     {"sync", FsOp::Sync, EIO, 1},
        {"close", FsOp::Close, EIO, 1},        {"rename", FsOp::Rename, EXDEV, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string target = dir / "INDEX_D.XML";
        test::WriteFile(target, "old");
        // A new object for each case, so no fault left from one step can fire in the next.
        FaultyFileSystem fs;
        fs.Fail(c.op, c.error, {}, 0, c.times);
        EXPECT_EQ(c.error, Replace(fs, target, "new"));
        EXPECT_EQ("old", test::ReadFile(target));
        EXPECT_EQ(std::vector<std::string>{"INDEX_D.XML"}, Names(dir.path()));
    }
}

TEST(AtomicReplace, CommitNoReplaceOnlyWhereNothingIs) {
    test::TempFolder dir;
    const std::string target = dir / "TIND_D04.DTD";
    test::WriteFile(target, "old");
    EXPECT_EQ(EEXIST, Replace(RealFileSystem(), target, "new", true));
    EXPECT_EQ("old", test::ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"TIND_D04.DTD"}, Names(dir.path()));

    // With the target gone the same call succeeds, which shows that the existing file caused the
    // refusal above.
    ASSERT_EQ(0, ::unlink(target.c_str()));
    EXPECT_EQ(0, Replace(RealFileSystem(), target, "new", true));
    EXPECT_EQ("new", test::ReadFile(target));
}

// A link at the target is replaced itself; what it points to is not written.
TEST(AtomicReplace, ReplacesALinkNotItsTarget) {
    test::TempFolder dir;
    const std::string outside = dir / "outside.txt";
    const std::string target = dir / "INDEX_D.XML";
    test::WriteFile(outside, "keep");
    ASSERT_EQ(0, ::symlink(outside.c_str(), target.c_str()));
    ASSERT_EQ(0, Replace(RealFileSystem(), target, "new"));
    EXPECT_EQ("keep", test::ReadFile(outside));
    struct stat st;
    // lstat looks at the name itself. stat would follow a link that was still there and report
    // outside.txt, also a regular file.
    ASSERT_EQ(0, ::lstat(target.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ("new", test::ReadFile(target));
}

}  // namespace
}  // namespace orvo
