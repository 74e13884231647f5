// The POSIX file system: no-replace renames, and runs that keep a folder open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "core/sys/FileSystem.h"

namespace orvo {
namespace {

// The refused rename must leave both files as they were: "b" still reads "B", and "a" is still
// there for the second rename to carry to the free name "c".
TEST(PosixFileSystem, RenameNoReplaceRefusesExistingTarget) {
    test::TempFolder dir;
    test::WriteFile(dir / "a", "A");
    test::WriteFile(dir / "b", "B");
    EXPECT_EQ(EEXIST, RealFileSystem().RenameNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ("B", test::ReadFile(dir / "b"));
    EXPECT_EQ(0, RealFileSystem().RenameNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ("A", test::ReadFile(dir / "c"));
    EXPECT_FALSE(test::Exists(dir / "a"));
}

// Every file and folder below `root` with its content ("/" after a folder), in name order.
std::string TreeOf(const std::string& root, const std::string& relative = "") {
    std::vector<FolderEntry> entries;
    RealFileSystem().ListFolder(root + relative, entries);
    // A folder is listed in whatever order the file system gives, so without the sort two equal
    // trees could yield different strings.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    std::string out;
    for (const FolderEntry& e : entries) {
        // Paths are kept relative to the root, which lets trees under two different temp folders
        // compare equal.
        const std::string path = relative + e.name;
        if (e.type == FileType::Folder)
            out += path + "/\n" + TreeOf(root, path + "/");
        else
            out += path + "=" + test::ReadFile(root + path) + "\n";
    }
    return out;
}

// A descriptor opened for the listing itself is counted too. It is counted the same way in both
// calls, so the difference between two results is what matters.
std::size_t OpenDescriptors() {
    std::vector<FolderEntry> entries;
    RealFileSystem().ListFolder("/proc/self/fd", entries);
    return entries.size();
}

// In a run the file system may keep a folder open: every operation must still do and answer
// what it does outside a run, also after the kept folder is moved or removed through the seam.
TEST(PosixFileSystem, OperationsInARunDoWhatTheyDoOutsideOne) {
    using Step = std::function<int(IFileSystem&, const std::string&)>;
    // The steps form one story and their order matters, since each works on what the earlier ones
    // left. File "1" becomes F/0, goes along to G/0 when F is moved, and ends as G/6. Several
    // steps are meant to fail, and their errors are compared like successes.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"rename in F",
         [](IFileSystem& fs, const std::string& r) {
             return fs.RenameNoReplace(r + "F/1", r + "F/0");
         }},
        {"rename onto an existing name",
         [](IFileSystem& fs, const std::string& r) {
             return fs.RenameNoReplace(r + "F/2", r + "F/3");
         }},
        {"rename a missing file",
         [](IFileSystem& fs, const std::string& r) {
             return fs.RenameNoReplace(r + "F/9", r + "F/8");
         }},
        {"unlink in F", [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "F/3"); }},
        {"unlink a folder",
         [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "F/sub"); }},
        {"rename in a missing folder",
         [](IFileSystem& fs, const std::string& r) {
             return fs.RenameNoReplace(r + "X/1", r + "X/2");
         }},
        {"move F away", [](IFileSystem& fs,
                           const std::string& r) { return fs.RenameNoReplace(r + "F", r + "G"); }},
        {"rename in F once moved",
         [](IFileSystem& fs, const std::string& r) {
             // The name F is gone by now, but a descriptor kept on the old folder would still
             // reach it under its new name G. Renaming through it would succeed where the path
             // gives an error.
             return fs.RenameNoReplace(r + "F/0", r + "F/5");
         }},
        {"new F",
         [](IFileSystem& fs, const std::string& r) { return fs.MakeFolder(r + "F", 0755); }},
        {"unlink in the new F",
         [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "F/0"); }},
        {"rename in G",
         [](IFileSystem& fs, const std::string& r) {
             return fs.RenameNoReplace(r + "G/0", r + "G/6");
         }},
        {"replace H by G",
         [](IFileSystem& fs, const std::string& r) { return fs.Rename(r + "G", r + "H"); }},
        {"rename in G once replaced",
         [](IFileSystem& fs, const std::string& r) {
             // G has just been renamed to H, so this must fail although G/6 was made through the
             // name G a moment ago.
             return fs.RenameNoReplace(r + "G/6", r + "G/7");
         }},
        {"back to G", [](IFileSystem& fs,
                         const std::string& r) { return fs.RenameNoReplace(r + "H", r + "G"); }},
        {"unlink in G/sub",
         [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "G/sub/s"); }},
        {"remove G/sub",
         [](IFileSystem& fs, const std::string& r) { return fs.RemoveFolder(r + "G/sub"); }},
        {"unlink in the removed G/sub",
         [](IFileSystem& fs, const std::string& r) { return fs.Unlink(r + "G/sub/t"); }},
    };
    // Each file in F holds its own first name, so the content shows which file ended up under
    // which name after the renames.
    const auto makeTree = [](const test::TempFolder& root) {
        test::MakeFolders(root / "F/sub");
        for (const char* name : {"1", "2", "3"}) test::WriteFile(root / "F/" + name, name);
        test::WriteFile(root / "F/sub/s", "s");
    };
    test::TempFolder outside, inside;
    makeTree(outside);
    makeTree(inside);
    IFileSystem& fs = RealFileSystem();
    // The expected answers are taken from the same steps done outside a run, on a twin tree, and
    // not written down as fixed errno values.
    std::vector<int> expected;
    for (const auto& [name, step] : steps) expected.push_back(step(fs, outside.path()));

    // Counted after the steps outside a run, so that anything they leave open is not blamed on the
    // run.
    const std::size_t descriptors = OpenDescriptors();
    {
        CFileSystemRun run(fs);
        // The inner run ends first, as locals are destroyed in reverse order.
        CFileSystemRun nested(fs);  // runs nest
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(expected[i], steps[i].second(fs, inside.path())) << steps[i].first;
    }
    EXPECT_EQ(descriptors, OpenDescriptors());  // the kept folder is let go at the end
    EXPECT_EQ(TreeOf(outside.path()), TreeOf(inside.path()));
    // Two trees that went wrong in the same way would still be equal, so the result is pinned too:
    // "3" was unlinked, sub was emptied and removed, and the new F stayed empty.
    EXPECT_EQ("F/\nG/\nG/2=2\nG/6=1\n", TreeOf(inside.path()));
}

}  // namespace
}  // namespace orvo
