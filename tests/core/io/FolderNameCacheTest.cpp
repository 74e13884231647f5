/*
 * Checks that a cache of folder listings, told of each file removed or created, finds names
 * regardless of case just as a fresh listing would. The fixture makes one real folder and reaches
 * it through a file system that counts calls and can inject errors. Some tests change the disk
 * directly and report to the cache themselves; others attach the cache to the file operations and
 * count listings, calls and prompts. A change must reach the disk and the cache before the next
 * lookup, or the two answers part.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "FaultyFileSystem.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/fileops/FileOps.h"
#include "core/names/FolderNameCache.h"
#include "core/names/MediaPath.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;

class FolderNameCacheTest : public testing::Test {
protected:
    void SetUp() override {
        test::MakeFolders(dir / "F1PROC_1");
        // "A.pdf" and "a.PDF" must exist side by side, which needs a case-sensitive file system.
        // Each file holds its own name, so its content still tells where it came from after a
        // rename.
        for (const char* name : {"A.pdf", "a.PDF", "b.pdf", "TF1H1001.PDF", "TF1H1002.PDF"})
            test::WriteFile(dir / "F1PROC_1/" + name, name);
    }

    // The cache answers as a fresh listing does, for every spelling probed.
    void ExpectSameAsFresh(CFolderNameCache& cache, const std::string& step) {
        for (const char* probe : {"a.pdf", "A.PDF", "B.PDF", "c.pdf", "tf1h1001.pdf",
                                  "tf1h1002.pdf", "tf1h1003.pdf", "TF1H1003.PDF"}) {
            const std::string path = dir / "F1PROC_1/" + probe;
            // A name with no match comes back as it was asked for, so the absent probes are
            // compared too.
            EXPECT_EQ(ResolveFileName(fs, path), cache.ResolveFileName(path))
                << step << ": " << probe;
        }
    }

    test::TempFolder dir;
    FaultyFileSystem fs;
};

TEST_F(FolderNameCacheTest, RecordedChangesKeepTheAnswersOfAFreshListing) {
    const std::string folder = dir / "F1PROC_1/";
    // Each step changes the disk and tells the cache, as the file operations do.
    const struct {
        const char* what;
        const char* removed;  // "" for none
        const char* created;
    } steps[] = {
        {"rename down one serial", "TF1H1002.PDF", "TF1H1001.pdf"},
        {"remove the smallest of two case variants", "A.pdf", ""},
        {"remove the last case variant", "a.PDF", ""},
        {"create a variant smaller than the one present", "", "B.pdf"},
        {"create back the first name", "", "A.PDF"},
        {"remove a name that differs only in case from a present one", "b.pdf", ""},
    };
    CFolderNameCache cache(fs);
    // This lookup loads the listing before the first change. Without it the cache could list the
    // folder afterwards and be right without using what it was told.
    ExpectSameAsFresh(cache, "as listed");
    // The steps build on each other: the first leaves TF1H1001.PDF and TF1H1001.pdf together, and
    // the fourth puts B.pdf beside b.pdf, where "B" sorts first in byte order. The last then
    // removes b.pdf, and B.pdf must still be found.
    for (const auto& s : steps) {
        if (*s.removed) {
            ASSERT_EQ(0, ::unlink((folder + s.removed).c_str()));
            cache.Removed(folder + s.removed);
        }
        if (*s.created) {
            test::WriteFile(folder + s.created, "x");
            cache.Created(folder + s.created);
        }
        ExpectSameAsFresh(cache, s.what);
    }
}

TEST_F(FolderNameCacheTest, AChangeThroughOneSpellingReachesTheOther) {
    ASSERT_EQ(0, ::symlink((dir / "F1PROC_1").c_str(), (dir / "alias").c_str()));
    CFolderNameCache cache(fs);
    // Both spellings are looked up before the rename, so each has an answer that could go stale.
    EXPECT_EQ(dir / "F1PROC_1/b.pdf", cache.ResolveFileName(dir / "F1PROC_1/B.PDF"));
    EXPECT_EQ(dir / "alias/b.pdf", cache.ResolveFileName(dir / "alias/B.PDF"));

    ASSERT_EQ(0, std::rename((dir / "alias/b.pdf").c_str(), (dir / "alias/c.pdf").c_str()));
    cache.Removed(dir / "alias/b.pdf");
    cache.Created(dir / "alias/c.pdf");
    // b.pdf is gone, so the name comes back as asked, though the change was reported only under
    // the alias.
    EXPECT_EQ(dir / "F1PROC_1/B.PDF", cache.ResolveFileName(dir / "F1PROC_1/B.PDF"));
    EXPECT_EQ(dir / "F1PROC_1/c.pdf", cache.ResolveFileName(dir / "F1PROC_1/C.PDF"));
}

TEST_F(FolderNameCacheTest, FileOperationsListEachFolderOnce) {
    test::ScriptedPrompt prompt;
    CFileOps ops(fs, prompt);
    CFolderNameCache cache(fs);
    ops.SetNameCache(&cache);
    const std::string folder = dir / "F1PROC_1/";
    ASSERT_TRUE(ops.DeleteFileWithRetry(folder + "TF1H1001.PDF"));
    ASSERT_TRUE(ops.RenameFileWithRetry(folder + "TF1H1002.PDF", folder + "TF1H1001.PDF"));
    // Each rename needs the name freed by the step before it, so the cache must have recorded that
    // step for the target to count as free.
    ASSERT_TRUE(ops.RenameFileWithRetry(folder + "b.pdf", folder + "TF1H1002.PDF"));
    EXPECT_EQ(1, fs.CallsOf(FsOp::ListFolder));
    // "a.pdf" exists as "A.pdf": the target is taken (Retry/Cancel, answered Cancel).
    EXPECT_FALSE(ops.RenameFileWithRetry(folder + "TF1H1002.PDF", folder + "a.pdf"));
    EXPECT_EQ(1u, prompt.shown().size());
    EXPECT_TRUE(test::Exists(folder + "TF1H1001.PDF"));
    EXPECT_TRUE(test::Exists(folder + "TF1H1002.PDF"));
    EXPECT_FALSE(test::Exists(folder + "b.pdf"));
    // The content shows that the former TF1H1002.PDF landed here.
    EXPECT_EQ("TF1H1002.PDF", test::ReadFile(folder + "TF1H1001.PDF"));
    // The cache is declared after ops and so destroyed first; detaching it keeps ops from holding
    // a dangling pointer.
    ops.SetNameCache(nullptr);
}

// Once its folder is listed, a serial shift costs the rename alone, and a free name is known
// free without asking the disk.
TEST_F(FolderNameCacheTest, APrimedFolderAnswersNamesWithoutSystemCalls) {
    test::ScriptedPrompt prompt;
    CFileOps ops(fs, prompt);
    CFolderNameCache cache(fs);
    ops.SetNameCache(&cache);
    const std::string folder = dir / "F1PROC_1/";
    ASSERT_NE(nullptr, cache.Index(folder));
    // Counted after the listing, so the difference below covers only the lookup and the rename.
    const long before = fs.calls();
    EXPECT_FALSE(ops.IsExistingFile(folder + "TF1H1003.PDF"));
    EXPECT_TRUE(ops.RenameFileWithRetry(folder + "TF1H1002.PDF", folder + "TF1H1003.PDF"));
    EXPECT_EQ(1, fs.calls() - before);
    EXPECT_EQ(1, fs.CallsOf(FsOp::RenameNoReplace));
    // Found under another case, which shows that the rename was recorded in the cache.
    EXPECT_TRUE(ops.IsExistingFile(folder + "tf1h1003.pdf"));
    EXPECT_FALSE(ops.IsExistingFile(folder + "TF1H1002.PDF"));
    ops.SetNameCache(nullptr);
}

TEST_F(FolderNameCacheTest, AFailedListingIsNotKept) {
    CFolderNameCache cache(fs);
    // The fault hits one listing only. The first lookup returns the name as asked; the second
    // lists again and finds b.pdf, which a remembered empty listing would hide.
    fs.Fail(FsOp::ListFolder, EACCES);
    EXPECT_EQ(dir / "F1PROC_1/B.PDF", cache.ResolveFileName(dir / "F1PROC_1/B.PDF"));
    EXPECT_EQ(dir / "F1PROC_1/b.pdf", cache.ResolveFileName(dir / "F1PROC_1/B.PDF"));
}

}  // namespace
}  // namespace orvo
