/*
 * Checks the making, choosing and removing of private work folders against a real disk, with a
 * file system in between that can be told to fail. The fixture supplies that file system, a temp
 * folder and a sleep function that counts instead of waiting, so retries can be checked by number
 * and cost no time. The functions that prepare or create a work folder answer with a path ending
 * in a slash, or with an empty string when they refuse. The cases plant files, links, foreign
 * owners and loose modes in the way, some of which need root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "core/sys/WorkFolder.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;

// lstat reports on the link itself, but a path ending in a slash makes it follow the link, so
// callers who care must cut the slash off. The mask keeps the sticky and set-id bits along with
// the permissions.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
    return st.st_mode & 07777;
}

class WorkFolderTest : public testing::Test {
protected:
    test::TempFolder dir;
    FaultyFileSystem fs;
    int sleeps = 0;
    // Passed wherever the code under test waits between attempts. It captures the fixture, so
    // every wait within one test adds to the same counter.
    SleepFunction sleep = [this](std::chrono::milliseconds) { ++sleeps; };
    // The effective user id in the name gives every user a separate folder in a shared temp
    // folder.
    const std::string name = "OrvoImageConverter-" + std::to_string(::geteuid());
};

TEST_F(WorkFolderTest, PrepareCreatesPrivateFolderAndReusesIt) {
    // Exactly one slash is expected at the end, and one between the parts even when the parent is
    // given as "tmp//".
    const std::string expected = dir / "tmp/" + name + "/";
    EXPECT_EQ(expected, PrepareWorkFolder(fs, dir / "tmp//", sleep));  // missing parent too
    EXPECT_EQ(0700u, ModeOf(expected));
    // A file left by an earlier run must survive the second call, which takes the folder over
    // without emptying it.
    test::WriteFile(expected + "left.pdf", "x");
    EXPECT_EQ(expected, PrepareWorkFolder(fs, dir / "tmp", sleep));
    EXPECT_TRUE(test::Exists(expected + "left.pdf"));
}

// Every obstacle but the first gets a temp folder of its own, and all must give an empty string.
TEST_F(WorkFolderTest, PrepareRefusesWhatIsNotOurPrivateFolder) {
    // A file in the way.
    test::WriteFile(dir / name, "");
    EXPECT_EQ("", PrepareWorkFolder(fs, dir.path(), sleep));

    // A link to a private folder elsewhere.
    test::TempFolder a;
    test::MakeFolders(a / "target");
    // The target has the right owner and mode, so the link is the one reason left to refuse.
    ASSERT_EQ(0, ::chmod((a / "target").c_str(), 0700));
    ASSERT_EQ(0, ::symlink((a / "target").c_str(), (a / name).c_str()));
    EXPECT_EQ("", PrepareWorkFolder(fs, a.path(), sleep));

    // A folder others may write to.
    test::TempFolder b;
    test::MakeFolders(b / name);
    // Set by chmod, because the mode given when a folder is made is cut down by the umask.
    ASSERT_EQ(0, ::chmod((b / name).c_str(), 0777));
    EXPECT_EQ("", PrepareWorkFolder(fs, b.path(), sleep));

    // A folder of another user.
    if (::geteuid() == 0) {
        test::TempFolder c;
        test::MakeFolders(c / name);
        // The mode is made right before the owner is changed, so that the refusal can come from
        // the owner alone. Changing the owner takes root, hence the condition around this part.
        ASSERT_EQ(0, ::chmod((c / name).c_str(), 0700));
        ASSERT_EQ(0, ::chown((c / name).c_str(), 12345, 12345));
        EXPECT_EQ("", PrepareWorkFolder(fs, c.path(), sleep));
    }
}

// Runs `command` as the user nobody; false when this process cannot switch users.
bool RunAsNobody(const std::string& command) {
    if (::geteuid() != 0) return false;
    // The status is 0 only if the command ran and succeeded, so a system without runuser gives
    // false as well.
    return std::system(("runuser -u nobody -- " + command).c_str()) == 0;
}

// The user folder against what is in the runtime folder and what another user planted in the
// shared temp folder (sticky and open to all, as /tmp).
TEST_F(WorkFolderTest, UserFolderIsOnlyEverTheUsersOwn) {
    enum class Runtime { None, Own, OpenToOthers, Link };
    enum class Expect { InRuntime, InTemp, None };
    struct Case {
        const char* name;
        Runtime runtime;
        bool planted;  // nobody made "<temp>/OrvoImageConverter-<uid>" first
        Expect expect;
    };
    // The planted cases stand last because a skip leaves the whole test: without root the four
    // cases before them have already been checked.
    const Case cases[] = {
        {"runtime folder of our own", Runtime::Own, false, Expect::InRuntime},
        {"runtime folder open to others", Runtime::OpenToOthers, false, Expect::InTemp},
        {"runtime folder through a link", Runtime::Link, false, Expect::InTemp},
        {"no runtime folder", Runtime::None, false, Expect::InTemp},
        {"planted, no runtime folder", Runtime::None, true, Expect::None},
        {"planted, runtime folder of our own", Runtime::Own, true, Expect::InRuntime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder top;
        const std::string temp = top / "tmp/", run = top / "run/";
        test::MakeFolders(temp);
        ASSERT_EQ(0, ::chmod(temp.c_str(), 01777));
        // The user nobody must be able to pass through this folder to reach "tmp" and plant
        // something there.
        ASSERT_EQ(0, ::chmod(top.path().c_str(), 0755));
        if (c.planted && !RunAsNobody("mkdir -m 0777 " + temp + name)) {
            GTEST_SKIP() << "needs root and runuser to act as a second user";
        }
        // Stays empty for Runtime::None, which is how PrepareUserFolder is told that there is no
        // runtime folder.
        std::string runtime;
        if (c.runtime != Runtime::None) {
            test::MakeFolders(top / "real-run");
            ASSERT_EQ(0, ::chmod((top / "real-run").c_str(),
                                 c.runtime == Runtime::OpenToOthers ? 0777 : 0700));
            // The link leads to a folder of our own with mode 0700, which would be accepted under
            // its real name.
            if (c.runtime == Runtime::Link)
                ASSERT_EQ(0, ::symlink((top / "real-run").c_str(), (top / "run").c_str()));
            else
                ASSERT_EQ(0, ::rename((top / "real-run").c_str(), (top / "run").c_str()));
            runtime = run;
        }
        const std::string folder = PrepareUserFolder(fs, runtime, temp, sleep);
        switch (c.expect) {
            case Expect::InRuntime:
                // In the runtime folder the name carries no user id, unlike the one in the shared
                // temp folder.
                EXPECT_EQ(run + "OrvoImageConverter/", folder);
                break;
            case Expect::InTemp:
                EXPECT_EQ(temp + name + "/", folder);
                break;
            case Expect::None:
                // With the name taken by another user and no runtime folder to use, there must be
                // no folder at all rather than a foreign one.
                EXPECT_EQ("", folder);
                break;
        }
        if (!folder.empty()) {
            // The final slash is cut off so that lstat looks at the entry itself and would show a
            // link as a link.
            EXPECT_EQ(0700u, ModeOf(folder.substr(0, folder.size() - 1)));
        }
    }
}

TEST_F(WorkFolderTest, SystemTempFolderFromTmpdir) {
    const char* saved = std::getenv("TMPDIR");
    // Copied at once, since the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string keep = saved ? saved : "";
    const std::pair<const char*, const char*> cases[] = {
        {"/var/tmp//", "/var/tmp/"}, {"relative/tmp", "/tmp/"}, {"", "/tmp/"}};
    for (const auto& [value, expected] : cases) {
        ::setenv("TMPDIR", value, 1);
        EXPECT_EQ(expected, SystemTempFolder()) << value;
    }
    ::unsetenv("TMPDIR");
    EXPECT_EQ("/tmp/", SystemTempFolder());
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (saved) ::setenv("TMPDIR", keep.c_str(), 1);
}

TEST_F(WorkFolderTest, CreateUniqueWorkFolderMakesAFreshPrivateFolderEachTime) {
    const std::string first = CreateUniqueWorkFolder(fs, dir.path());
    const std::string second = CreateUniqueWorkFolder(fs, dir.path());
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(0, first.rfind(dir / "OrvoImageConverter-", 0));
    EXPECT_EQ(0700u, ModeOf(first));
    EXPECT_EQ(0700u, ModeOf(second));
    // A missing parent is an error here, whereas PrepareWorkFolder creates it.
    EXPECT_EQ("", CreateUniqueWorkFolder(fs, dir / "missing/"));
}

TEST_F(WorkFolderTest, CreateFolderPath) {
    test::MakeFolders(dir / "a");
    EXPECT_TRUE(CreateFolderPath(fs, dir / "a/b/c", 0777, sleep));
    EXPECT_TRUE(test::Exists(dir / "a/b/c"));
    // "a" exists, so just "b" and "c" are made, and the folder already there costs no MakeFolder
    // call.
    EXPECT_EQ(2, fs.CallsOf(FsOp::MakeFolder));
    EXPECT_TRUE(CreateFolderPath(fs, dir / "a/b/c/", 0777, sleep));  // exists already

    test::WriteFile(dir / "file", "");
    // A file is refused both as the last part of the path and in the middle of it.
    EXPECT_FALSE(CreateFolderPath(fs, dir / "file", 0777, sleep));
    EXPECT_FALSE(CreateFolderPath(fs, dir / "file/x", 0777, sleep));

    // Five attempts 100 ms apart for each folder.
    fs.Fail(FsOp::MakeFolder, EIO, "/p", 0, 4);
    EXPECT_TRUE(CreateFolderPath(fs, dir / "p/q", 0777, sleep));
    // Four failures and a success on the fifth attempt make four waits, one between each two
    // attempts.
    EXPECT_EQ(4, sleeps);
    fs.Fail(FsOp::MakeFolder, EIO, "/r", 0, 5);
    EXPECT_FALSE(CreateFolderPath(fs, dir / "r/s", 0777, sleep));
    EXPECT_FALSE(test::Exists(dir / "r"));
    // Five failures use up all attempts for "r". No wait follows the last one, so four are added
    // to the earlier four and one more must be accounted for by the total of nine.
    EXPECT_EQ(9, sleeps);
}

TEST_F(WorkFolderTest, RemoveFolderTreeRemovesEverything) {
    const std::string work = dir / "work/";
    test::MakeFolders(work + "x/.hidden");
    test::WriteFile(work + "a.pdf", "a");
    test::WriteFile(work + "x/b.pdf", "b");
    test::WriteFile(work + "x/.hidden/c", "c");
    EXPECT_TRUE(RemoveFolderTree(fs, work, sleep));
    EXPECT_FALSE(test::Exists(work));
    EXPECT_TRUE(RemoveFolderTree(fs, work, sleep));  // nothing there
    test::WriteFile(dir / "file", "");
    // A plain file is not a folder tree: the call fails, while a missing folder above counts as
    // success.
    EXPECT_FALSE(RemoveFolderTree(fs, dir / "file", sleep));
}

TEST_F(WorkFolderTest, RemoveFolderTreeNeverFollowsLinks) {
    test::TempFolder outside;
    test::WriteFile(outside / "keep.pdf", "precious");
    const std::string work = dir / "work/";
    test::MakeFolders(work);
    // Links inside the tree are removed as names, so the folder and the file they point to must
    // both survive.
    ASSERT_EQ(0, ::symlink(outside.path().c_str(), (work + "to-folder").c_str()));
    ASSERT_EQ(0, ::symlink((outside / "keep.pdf").c_str(), (work + "to-file").c_str()));
    EXPECT_TRUE(RemoveFolderTree(fs, work, sleep));
    EXPECT_FALSE(test::Exists(work));
    EXPECT_EQ("precious", test::ReadFile(outside / "keep.pdf"));

    // The folder given is itself a link: refused, the target left alone.
    ASSERT_EQ(0, ::symlink(outside.path().c_str(), (dir / "link").c_str()));
    EXPECT_FALSE(RemoveFolderTree(fs, dir / "link", sleep));
    EXPECT_EQ("precious", test::ReadFile(outside / "keep.pdf"));
}

TEST_F(WorkFolderTest, RemoveFolderTreeStopsAtFirstFailingChild) {
    const std::string work = dir / "work/";
    test::MakeFolders(work + "x");
    test::WriteFile(work + "a.pdf", "a");
    test::WriteFile(work + "x/b.pdf", "b");
    std::vector<std::string> removed;
    fs.beforeEach = [&](long, FsOp op, const std::string& path) {
        if (op == FsOp::RemoveFolder) removed.push_back(path);
    };
    fs.Fail(FsOp::Unlink, EBUSY, "a.pdf", 0, -1);
    EXPECT_FALSE(RemoveFolderTree(fs, work, sleep));
    EXPECT_TRUE(test::Exists(work + "a.pdf"));
    // Whether "x" has gone depends on the order of the listing, so the test demands only that
    // removing the top folder was not tried.
    for (const auto& path : removed) EXPECT_NE(work, path);  // the folder itself is kept
    // All five waits belong to a.pdf. The other entries go at the first attempt, so the count does
    // not depend on the listing order.
    EXPECT_EQ(5, sleeps);

    // The folder itself refusing to go still counts as done.
    fs.ClearFaults();
    fs.Fail(FsOp::RemoveFolder, EBUSY, "work/", 0, -1);
    // Success here means that the contents are gone, which the last check confirms, even though
    // the empty folder remains.
    EXPECT_TRUE(RemoveFolderTree(fs, work, sleep));
    EXPECT_TRUE(test::Exists(work));
    EXPECT_FALSE(test::Exists(work + "a.pdf"));
}

}  // namespace
}  // namespace orvo
