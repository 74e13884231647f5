// CMediumFileSystem on real folders with real symbolic links: nothing below the root passes
// through a link, entries of the medium work as usual, paths outside go to the outer file
// system, and a folder held during a run stays the folder it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "core/sys/MediumFileSystem.h"

namespace orvo {
namespace {

namespace sfs = std::filesystem;
using test::FaultyFileSystem;
using test::FsOp;
using Resolution = CMediumFileSystem::Resolution;

// Every entry below `folder` as lstat sees it: kind, mode, time and bytes or link target.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // Keys are paths relative to the folder, so two snapshots compare entry by entry. The iterator
    // does not descend into linked folders by default, so a link is recorded by its target and not
    // by what lies behind it.
    std::map<std::string, std::string> tree;
    for (const auto& entry : sfs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        // The modification time is kept to the nanosecond, so a file made and removed again in a
        // subfolder still shows through that subfolder's time. Access times are left out, because
        // merely reading a file may change them.
        std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) +
                            "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        if (S_ISREG(st.st_mode)) state += test::ReadFile(entry.path());
        if (S_ISLNK(st.st_mode)) state += sfs::read_symlink(entry.path()).string();
        tree[sfs::relative(entry.path(), folder).string()] = state;
    }
    return tree;
}

std::vector<std::string> Names(const std::vector<FolderEntry>& entries, FileType type) {
    std::vector<std::string> names;
    for (const FolderEntry& e : entries)
        if (e.type == type) names.push_back(e.name);
    // A folder listing has no fixed order, so the names are sorted before they are compared with
    // literal lists.
    std::sort(names.begin(), names.end());
    return names;
}

// outside/             the user's files: secret.txt, sub/deep.txt, empty/
// medium/              the root
//   A/file.txt         a file of the medium; A/B/ a folder
//   A/toOutside        -> outside (absolute)
//   A/toSecret         -> outside/secret.txt
//   A/toInside         -> file.txt
//   A/dangling         -> outside/created.txt (missing)
//   up                 -> .. (relative, climbing out)
// via                  -> medium: the root reached through a link
class MediumLayout {
public:
    MediumLayout() {
        test::MakeFolders(dir / "outside/sub");
        test::WriteFile(dir / "outside/secret.txt", "secret");
        test::WriteFile(dir / "outside/sub/deep.txt", "deep");
        test::MakeFolders(dir / "outside/empty");
        test::MakeFolders(dir / "medium/A/B");
        test::WriteFile(dir / "medium/A/file.txt", "inside");
        sfs::create_directory_symlink(dir / "outside", dir / "medium/A/toOutside");
        sfs::create_symlink(dir / "outside/secret.txt", dir / "medium/A/toSecret");
        // A relative target is looked up from the folder holding the link, so this one never
        // leaves the medium. It is there to show that links are refused for being links, not for
        // where they lead.
        sfs::create_symlink("file.txt", dir / "medium/A/toInside");
        sfs::create_symlink(dir / "outside/created.txt", dir / "medium/A/dangling");
        sfs::create_directory_symlink("..", dir / "medium/up");
        sfs::create_directory_symlink(dir / "medium", dir / "via");
    }
    // Both paths end in a slash, so callers can append a relative name directly.
    std::string Root() const { return dir / "medium/"; }
    std::string Outside() const { return dir / "outside/"; }

    test::TempFolder dir;
};

// Reads the whole file at `path` through `fs`; the errno of the first failing call.
int ReadThrough(IFileSystem& fs, const std::string& path, std::string& bytes) {
    // Cleared first, so after a failed open the caller sees no bytes from an earlier read.
    bytes.clear();
    int fd = -1;
    if (int err = fs.OpenFile(path, kOpenRead, 0, fd)) return err;
    char buffer[256];
    std::size_t got = 0;
    int err = 0;
    // Success with got at 0 marks the end of the file. If a later read fails, the bytes read
    // before it stay in the result and its errno is returned.
    while ((err = fs.Read(fd, buffer, sizeof buffer, got)) == 0 && got > 0)
        bytes.append(buffer, got);
    fs.Close(fd);
    return err;
}

int Create(IFileSystem& fs, const std::string& path, const std::string& bytes) {
    int fd = -1;
    // The exclusive flag makes an existing name fail with EEXIST instead of being opened and
    // overwritten.
    if (int err = fs.OpenFile(path, kOpenWrite | kOpenCreate | kOpenExclusive, 0644, fd))
        return err;
    const int err = fs.Write(fd, bytes.data(), bytes.size());
    // The descriptor is closed even when the write failed, and the write's error wins over the one
    // from closing.
    const int closeErr = fs.Close(fd);
    return err ? err : closeErr;
}

// ---------------------------------------------------------------------------------------
// Every operation that would pass through a link below the root fails, and the user's files
// stay as they were, with and without openat2, in and out of a run.

struct LinkCase {
    const char* name;
    // The root is passed in when the test runs, because the table is built before any temporary
    // folder exists. It ends in a slash, and the result is 0 or an errno.
    std::function<int(IFileSystem&, const std::string& root)> op;
    int expected;
};

// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

const LinkCase kLinkCases[] = {
    {"StatOfALink",
     [](IFileSystem& fs, const std::string& r) {
         FileStat st;
         // Stat would normally follow a link in the last place and describe secret.txt; here even
         // that last step is refused.
         return fs.Stat(r + "A/toSecret", st);
     },
     ELOOP},
    {"StatThroughALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         FileStat st;
         return fs.Stat(r + "A/toOutside/secret.txt", st);
     },
     ELOOP},
    {"LstatThroughALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         FileStat st;
         // Lstat spares only a link in the last place. Here the link is in the middle of the path,
         // so it must be refused just as for Stat.
         return fs.Lstat(r + "A/toOutside/secret.txt", st);
     },
     ELOOP},
    {"OpenALinkToAFileOutside",
     [](IFileSystem& fs, const std::string& r) {
         std::string bytes;
         return ReadThrough(fs, r + "A/toSecret", bytes);
     },
     ELOOP},
    {"OpenALinkToAFileInside",
     [](IFileSystem& fs, const std::string& r) {
         std::string bytes;
         // The target is an ordinary file in the same folder, yet the answer is still ELOOP: the
         // rule does not look at where a link leads.
         return ReadThrough(fs, r + "A/toInside", bytes);
     },
     ELOOP},
    {"OpenThroughALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         std::string bytes;
         return ReadThrough(fs, r + "A/toOutside/sub/deep.txt", bytes);
     },
     ELOOP},
    {"OpenThroughARelativeLinkClimbingOut",
     [](IFileSystem& fs, const std::string& r) {
         std::string bytes;
         // The spelling lies wholly below the root, so comparing path text would not notice that
         // this leads outside.
         return ReadThrough(fs, r + "up/outside/secret.txt", bytes);
     },
     ELOOP},
    {"CreateThroughADanglingLink",
     [](IFileSystem& fs, const std::string& r) {
         int fd = -1;
         // kOpenExclusive is left out on purpose: with it, an open fails on the existing link
         // anyway. Without it, a plain open follows the dangling link and creates
         // outside/created.txt, which the snapshot would show as a new entry.
         return fs.OpenFile(r + "A/dangling", kOpenWrite | kOpenCreate | kOpenTruncate, 0644, fd);
     },
     ELOOP},
    {"CreateInALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         return Create(fs, r + "A/toOutside/new.txt", "x");
     },
     ELOOP},
    {"ListALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         std::vector<FolderEntry> entries;
         // A trailing slash makes an ordinary path look-up follow a link in the last place, so
         // this spelling has to be refused as well.
         return fs.ListFolder(r + "A/toOutside/", entries);
     },
     ELOOP},
    {"UnlinkThroughALinkedFolder",
     [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "A/toOutside/secret.txt"); },
     ELOOP},
    {"RenameIntoALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         // The source is a plain file of the medium, so only the check on the target path keeps
         // secret.txt from being replaced.
         return fs.Rename(r + "A/file.txt", r + "A/toOutside/secret.txt");
     },
     ELOOP},
    {"RenameOutOfALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         // The mirror case: the target folder is fine and the source path holds the link. Both
         // paths of a rename have to be walked without following links.
         return fs.RenameNoReplace(r + "A/toOutside/secret.txt", r + "A/stolen.txt");
     },
     ELOOP},
    {"MakeFolderInALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         return fs.MakeFolder(r + "A/toOutside/new", 0755);
     },
     ELOOP},
    {"RemoveFolderInALinkedFolder",
     [](IFileSystem& fs, const std::string& r) { return fs.RemoveFolder(r + "A/toOutside/empty"); },
     ELOOP},
    {"ChangeModeOfALink",
     [](IFileSystem& fs, const std::string& r) { return fs.ChangeMode(r + "A/toSecret", 0666); },
     EOPNOTSUPP},
    {"ChangeModeThroughALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         // The link is in the middle here, which gives ELOOP. In the case before, it is the last
         // name and the answer is EOPNOTSUPP, as Linux does not support changing the mode of a
         // link itself.
         return fs.ChangeMode(r + "A/toOutside/secret.txt", 0666);
     },
     ELOOP},
    {"SetTimeThroughALinkedFolder",
     [](IFileSystem& fs, const std::string& r) {
         // The snapshot includes modification times, so a time that got through to secret.txt
         // would be noticed even though its bytes stay the same.
         return fs.SetModifiedTime(r + "A/toOutside/secret.txt", timespec{1000, 0});
     },
     ELOOP},
};

class MediumFileSystemLinks
    : public testing::TestWithParam<std::tuple<Resolution, bool, LinkCase>> {};

TEST_P(MediumFileSystemLinks, FailAndLeaveTheOutsideAlone) {
    const auto& [resolution, inRun, c] = GetParam();
    MediumLayout layout;
    // Taken once the layout is complete and before the operation, so any difference later comes
    // from the operation.
    const auto outside = Snapshot(layout.Outside());
    CMediumFileSystem fs(RealFileSystem(), resolution);
    ASSERT_EQ(0, fs.SetMediumRoot(layout.Root()));
    if (inRun) fs.BeginRun();
    EXPECT_EQ(c.expected, c.op(fs, layout.Root()));
    if (inRun) fs.EndRun();
    // The errno alone is not enough: an operation could take effect outside and still report a
    // failure.
    EXPECT_EQ(outside, Snapshot(layout.Outside()));
}

// Two ways of resolving, in and out of a run, times 18 link cases make 72 tests. A new entry in
// kLinkCases is picked up in all four combinations.
INSTANTIATE_TEST_SUITE_P(Table, MediumFileSystemLinks,
                         testing::Combine(testing::Values(Resolution::Auto, Resolution::Stepwise),
                                          testing::Bool(), testing::ValuesIn(kLinkCases)),
                         [](const auto& info) {
                             // Yields names such as StepwiseInRunStatOfALink. GoogleTest needs
                             // them to be unique and made of letters, digits and underscores, so a
                             // case name must not contain spaces or dashes.
                             return std::string(std::get<0>(info.param) == Resolution::Auto
                                                    ? "Openat2"
                                                    : "Stepwise") +
                                    (std::get<1>(info.param) ? "InRun" : "") +
                                    std::get<2>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------
// Links stay visible as links, and the medium's own entries work as on any file system.

class MediumFileSystemEntries : public testing::TestWithParam<std::tuple<Resolution, bool>> {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the
        // root being set.
        ASSERT_EQ(0, fs.SetMediumRoot(layout.Root()));
        if (std::get<1>(GetParam())) fs.BeginRun();
    }
    void TearDown() override {
        if (std::get<1>(GetParam())) fs.EndRun();
    }

    // Declared first because root is built from it; members are destroyed in reverse order, so the
    // layout also outlives fs.
    MediumLayout layout;
    CMediumFileSystem fs{RealFileSystem(), std::get<0>(GetParam())};
    const std::string root = layout.Root();
};

TEST_P(MediumFileSystemEntries, LstatAndListingsSeeLinksAsLinks) {
    FileStat st;
    // The same path gives ELOOP with Stat. Lstat describes the last name itself, so a link there
    // is an answer and not an obstacle.
    EXPECT_EQ(0, fs.Lstat(root + "A/toSecret", st));
    EXPECT_EQ(FileType::Link, st.type);
    EXPECT_EQ(0, fs.Lstat(root + "A/toOutside", st));
    EXPECT_EQ(FileType::Link, st.type);

    std::vector<FolderEntry> entries;
    ASSERT_EQ(0, fs.ListFolder(root + "A/", entries));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The dangling link is expected too, so listing must not depend on a target being
    // there.
    EXPECT_EQ((std::vector<std::string>{"dangling", "toInside", "toOutside", "toSecret"}),
              Names(entries, FileType::Link));
    EXPECT_EQ((std::vector<std::string>{"file.txt"}), Names(entries, FileType::File));
    EXPECT_EQ((std::vector<std::string>{"B"}), Names(entries, FileType::Folder));
}

TEST_P(MediumFileSystemEntries, UnlinkRemovesTheLinkNotItsTarget) {
    EXPECT_EQ(0, fs.Unlink(root + "A/toSecret"));
    // This link leads to a folder, but the link itself is not one, so Unlink and not RemoveFolder
    // takes it away.
    EXPECT_EQ(0, fs.Unlink(root + "A/toOutside"));
    // symlink_status looks at the name itself. A plain exists would follow a link and answer for
    // its target.
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(root + "A/toSecret")));
    EXPECT_EQ("secret", test::ReadFile(layout.Outside() + "secret.txt"));
    EXPECT_EQ("deep", test::ReadFile(layout.Outside() + "sub/deep.txt"));
}

TEST_P(MediumFileSystemEntries, EntriesOfTheMediumWorkAsUsual) {
    FileStat st;
    // These five bytes are followed through the renames below, to tell this file from file.txt,
    // which starts out holding "inside".
    ASSERT_EQ(0, Create(fs, root + "A/new.txt", "12345"));
    EXPECT_EQ(EEXIST, Create(fs, root + "A/new.txt", "again"));
    ASSERT_EQ(0, fs.Stat(root + "A/new.txt", st));
    EXPECT_EQ(FileType::File, st.type);
    EXPECT_EQ(5, st.size);

    // Renames in one folder, across folders, and up to the root.
    EXPECT_EQ(EEXIST, fs.RenameNoReplace(root + "A/new.txt", root + "A/file.txt"));
    // This can succeed only if the refused rename just before left new.txt in place.
    EXPECT_EQ(0, fs.RenameNoReplace(root + "A/new.txt", root + "A/B/moved.txt"));
    EXPECT_EQ(0, fs.Rename(root + "A/B/moved.txt", root + "top.txt"));
    std::string bytes;
    EXPECT_EQ(0, ReadThrough(fs, root + "top.txt", bytes));
    EXPECT_EQ("12345", bytes);
    EXPECT_EQ(0, fs.Rename(root + "top.txt", root + "A/file.txt"));  // replaces
    // Read from disk without going through fs, so the replacement is confirmed independently.
    EXPECT_EQ("12345", test::ReadFile(root + "A/file.txt"));

    // The mode differs from the 0644 asked for when the file was created, so a call that does
    // nothing would not pass unnoticed.
    EXPECT_EQ(0, fs.ChangeMode(root + "A/file.txt", 0604));
    EXPECT_EQ(0, fs.SetModifiedTime(root + "A/file.txt", timespec{1234567, 0}));
    ASSERT_EQ(0, fs.Stat(root + "A/file.txt", st));
    // The comparison is exact, so mode has to hold the permission bits without the file type bits
    // that st_mode carries.
    EXPECT_EQ(0604u, st.mode);
    EXPECT_EQ(1234567, st.modified.tv_sec);

    EXPECT_EQ(0, fs.MakeFolder(root + "A/C", 0755));
    EXPECT_EQ(EEXIST, fs.MakeFolder(root + "A/C", 0755));
    // A folder may be named with a trailing slash, both here and in RemoveFolder below.
    ASSERT_EQ(0, fs.Stat(root + "A/C/", st));
    EXPECT_EQ(FileType::Folder, st.type);
    EXPECT_EQ(0, fs.RemoveFolder(root + "A/C/"));
    EXPECT_EQ(ENOENT, fs.Stat(root + "A/C", st));
    EXPECT_EQ(0, fs.Unlink(root + "A/file.txt"));
    EXPECT_EQ(ENOENT, fs.Lstat(root + "A/file.txt", st));
}

TEST_P(MediumFileSystemEntries, TheRootAndUnusualSpellingsResolveBelowIt) {
    FileStat st;
    // The root with and without its slash, by way of A and back up, and with a dot: all four must
    // end at the root itself and not count as lying outside.
    for (const std::string& path :
         {root, root.substr(0, root.size() - 1), root + "A/..", root + "./"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(0, fs.Stat(path, st));
        EXPECT_EQ(FileType::Folder, st.type);
    }
    std::string bytes;
    // Step by step this is A, then A/B, back to A, and A/file.txt; the doubled slash and the
    // single dot change nothing.
    EXPECT_EQ(0, ReadThrough(fs, root + "A//B/.././file.txt", bytes));
    EXPECT_EQ("inside", bytes);
    std::vector<FolderEntry> entries;
    ASSERT_EQ(0, fs.ListFolder(root, entries));
    // The entry up leads to a folder but is listed as a link, so A is the only folder.
    EXPECT_EQ((std::vector<std::string>{"A"}), Names(entries, FileType::Folder));
    // The root itself is not a name that can be removed or moved.
    EXPECT_NE(0, fs.RemoveFolder(root));
    // The exact errno is left open for both calls; what matters is that they fail and, as checked
    // next, that A is still there.
    EXPECT_NE(0, fs.Rename(root, root + "A/B/root"));
    EXPECT_TRUE(sfs::is_directory(root + "A"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MediumFileSystemEntries,
    testing::Combine(testing::Values(Resolution::Auto, Resolution::Stepwise), testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == Resolution::Auto ? "Openat2" : "Stepwise") +
               (std::get<1>(info.param) ? "InRun" : "");
    });

// ---------------------------------------------------------------------------------------
// The root and the edge of the medium.

TEST(MediumFileSystemRoot, MayBeReachedThroughALink) {
    MediumLayout layout;
    CMediumFileSystem fs;
    ASSERT_EQ(0, fs.SetMediumRoot(layout.dir / "via"));
    // The root keeps the spelling it was given, with the link unresolved, and gains the closing
    // slash that was left out in the call.
    EXPECT_EQ(layout.dir / "via/", fs.root());
    std::string bytes;
    EXPECT_EQ(0, ReadThrough(fs, layout.dir / "via/A/file.txt", bytes));
    EXPECT_EQ("inside", bytes);
    FileStat st;
    // Links are followed on the way to the root, but not below it, even when the root itself was
    // reached through one.
    EXPECT_EQ(ELOOP, fs.Stat(layout.dir / "via/A/toSecret", st));
}

TEST(MediumFileSystemRoot, PathsOutsideTheRootGoToTheOuterFileSystem) {
    MediumLayout layout;
    // The name starts with "medium", so a prefix test that ignores the slash after the root would
    // take this folder for part of the medium.
    test::MakeFolders(layout.dir / "medium2");
    test::WriteFile(layout.dir / "medium2/x", "sibling");
    FaultyFileSystem outer;
    CMediumFileSystem fs(outer);
    ASSERT_EQ(0, fs.SetMediumRoot(layout.Root()));
    FileStat st;

    EXPECT_EQ(0, fs.Stat(layout.Root() + "A/file.txt", st));
    EXPECT_EQ(0, fs.Lstat(layout.Root() + "A/toSecret", st));
    // The count also covers SetMediumRoot, so neither setting the root nor using paths below it
    // may go through outer.
    EXPECT_EQ(0, outer.calls()) << "a path of the medium reached the outer file system";

    // Outside: a sibling sharing the root's spelling as a prefix, a path climbing out of the
    // root, and the user's files.
    for (const std::string& path :
         {layout.dir / "medium2/x", layout.Root() + "../outside/secret.txt",
          layout.Outside() + "secret.txt"}) {
        SCOPED_TRACE(path);
        const long before = outer.CallsOf(FsOp::Stat);
        EXPECT_EQ(0, fs.Stat(path, st));
        // The counter keeps running through the loop, so the difference is checked: each of these
        // paths must reach outer exactly once. The one with .. starts with the root's text and
        // still counts as outside.
        EXPECT_EQ(1, outer.CallsOf(FsOp::Stat) - before);
    }

    // Descriptors go back to where they came from.
    outer.Fail(FsOp::Read, EIO, {}, 0, -1);
    std::string bytes;
    // With Read set to fail on outer, the medium's file still reads well and the outside file
    // gives EIO. Reads on a descriptor therefore have to go to the side that opened it.
    EXPECT_EQ(0, ReadThrough(fs, layout.Root() + "A/file.txt", bytes));
    EXPECT_EQ(EIO, ReadThrough(fs, layout.Outside() + "secret.txt", bytes));
    outer.ClearFaults();

    // A rename across the edge is refused either way.
    EXPECT_EQ(EXDEV, fs.Rename(layout.Root() + "A/file.txt", layout.Outside() + "file.txt"));
    EXPECT_EQ(EXDEV,
              fs.RenameNoReplace(layout.Outside() + "secret.txt", layout.Root() + "A/secret.txt"));
    // Both sources are still in place and nothing has appeared at the target inside the medium, so
    // a refusal leaves no half-done move.
    EXPECT_TRUE(test::Exists(layout.Root() + "A/file.txt"));
    EXPECT_TRUE(test::Exists(layout.Outside() + "secret.txt"));
    EXPECT_FALSE(test::Exists(layout.Root() + "A/secret.txt"));
}

TEST(MediumFileSystemRoot, NoRootConfinesNothingAndAMissingRootRefusesItsPaths) {
    MediumLayout layout;
    CMediumFileSystem fs;
    FileStat st;
    EXPECT_EQ(0, fs.Stat(layout.Root() + "A/toSecret", st));  // no medium yet: a plain stat

    const std::string missing = layout.dir / "gone/";
    // The call fails, yet the root is still taken over, as the refusal below shows.
    EXPECT_EQ(ENOENT, fs.SetMediumRoot(missing));
    test::MakeFolders(missing);
    test::WriteFile(missing + "late.txt", "made after");
    // The file exists on disk by now, so handing the path to the outer file system would return 0.
    // A root that was missing when it was set keeps refusing its paths, and creating the folder
    // later does not help.
    EXPECT_EQ(ENOENT, fs.Stat(missing + "late.txt", st));

    EXPECT_EQ(0, fs.SetMediumRoot(layout.Root()));
    // Setting a root that exists ends the refusal and brings back the rule on links, on the same
    // object.
    EXPECT_EQ(ELOOP, fs.Stat(layout.Root() + "A/toSecret", st));
    EXPECT_EQ(0, fs.SetMediumRoot(""));
    EXPECT_EQ("", fs.root());
    // The same Stat that gave ELOOP a moment ago follows the link again, because no root confines
    // it now.
    EXPECT_EQ(0, fs.Stat(layout.Root() + "A/toSecret", st));
}

// ---------------------------------------------------------------------------------------
// The folder held during a run.

// A link swapped in for a folder while a run holds it does not redirect the run; after the
// run the link is refused.
TEST(MediumFileSystemRun, AHeldFolderIsPinnedAgainstALinkSwappedIn) {
    for (Resolution resolution : {Resolution::Auto, Resolution::Stepwise}) {
        SCOPED_TRACE(resolution == Resolution::Auto ? "openat2" : "stepwise");
        MediumLayout layout;
        const std::string root = layout.Root();
        // Taken before the swap, because afterwards the name A leads here and a file created by
        // following it would land in this folder.
        const auto outside = Snapshot(layout.Outside());
        CMediumFileSystem fs(RealFileSystem(), resolution);
        ASSERT_EQ(0, fs.SetMediumRoot(root));

        fs.BeginRun();
        FileStat st;
        ASSERT_EQ(0, fs.Stat(root + "A/B/", st));  // holds A
        // The swap is made directly on disk, so fs gets no notice of it. That sets this test apart
        // from the next one, where the change goes through fs.
        sfs::rename(root + "A", root + "A.old");
        sfs::create_directory_symlink(layout.Outside(), root + "A");
        // Walking the path afresh would meet the link and give ELOOP. Success means that the held
        // folder was used, whatever its name is by now.
        EXPECT_EQ(0, Create(fs, root + "A/during.txt", "x"));
        fs.EndRun();
        // The held folder is now called A.old, so the file created as A/during.txt has to be found
        // there.
        EXPECT_TRUE(test::Exists(root + "A.old/during.txt"));

        // With the run over, nothing is held any more, so the path is walked from the root and
        // stops at the link.
        EXPECT_EQ(ELOOP, Create(fs, root + "A/after.txt", "x"));
        EXPECT_EQ(outside, Snapshot(layout.Outside()));
    }
}

// Renaming or removing the held folder (or one above it) through the file system lets it go:
// the next names resolve afresh instead of in the folder that moved away.
TEST(MediumFileSystemRun, ChangingTheHeldFolderLetsItGo) {
    const struct {
        const char* name;
        std::function<int(IFileSystem&, const std::string& root)> change;
        const char* newFile;  // created after the change
        // Null means that the old path no longer exists after the change, so creating the file
        // must fail with ENOENT.
        const char* landsAt;  // where it must be on disk
    } cases[] = {
        {"FolderRenamed",
         [](IFileSystem& fs, const std::string& r) { return fs.Rename(r + "A/B", r + "A/C"); },
         "A/B/new.txt", nullptr},
        {"ParentRenamed",
         [](IFileSystem& fs, const std::string& r) { return fs.RenameNoReplace(r + "A", r + "Z"); },
         "A/B/new.txt", nullptr},
        {"FolderRemovedAndMadeAgain",
         [](IFileSystem& fs, const std::string& r) {
             // This works because A/B is empty in the layout. The new folder has the same name but
             // is a different one, and a hold on the removed folder could not take the new file.
             if (int err = fs.RemoveFolder(r + "A/B")) return err;
             return fs.MakeFolder(r + "A/B", 0755);
         },
         "A/B/new.txt", "A/B/new.txt"},
        {"FolderReplacedByRename",
         [](IFileSystem& fs, const std::string& r) {
             if (int err = fs.MakeFolder(r + "A/D", 0755)) return err;
             // A rename may replace a folder only if that folder is empty, as A/B is. The name
             // then belongs to what was A/D, and that is where the new file has to go.
             return fs.Rename(r + "A/D", r + "A/B");
         },
         "A/B/new.txt", "A/B/new.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediumLayout layout;
        const std::string root = layout.Root();
        CMediumFileSystem fs;
        ASSERT_EQ(0, fs.SetMediumRoot(root));
        fs.BeginRun();
        FileStat st;
        // The name is missing on purpose: looking it up has to resolve its parent folder, and that
        // is enough for the parent to be held.
        EXPECT_EQ(ENOENT, fs.Lstat(root + "A/B/none", st));  // holds A/B
        ASSERT_EQ(0, c.change(fs, root));
        // The old spelling is used after the change. If A/B were still held in the first case, the
        // file would quietly land in A/C and the call would return 0 instead of ENOENT.
        const int err = Create(fs, root + c.newFile, "x");
        fs.EndRun();
        if (c.landsAt) {
            EXPECT_EQ(0, err);
            EXPECT_TRUE(test::Exists(root + c.landsAt));
        } else {
            EXPECT_EQ(ENOENT, err);
        }
    }
}

}  // namespace
}  // namespace orvo
