/*
 * Checks how names are matched to the entries on disk when only ASCII case differs:
 * ResolveMediaPath for a whole relative path, ResolveFileName for the last component, and
 * CFolderIndex for one folder listed up front. The fixture fills a fresh temporary folder before
 * each test, and its FaultyFileSystem counts the calls made and can be told to fail them. The
 * cases need a file system that tells case apart, because three of the fixture's files differ in
 * nothing else.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "core/names/MediaPath.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;

class MediaPathTest : public testing::Test {
protected:
    void SetUp() override {
        test::MakeFolders(dir / "survey/Tiseki");
        test::WriteFile(dir / "survey/Tiseki/surv_tsk.xml", "x");
        // Upper-case letters sort below lower-case ones, so of these three names INDEX_D.XML is
        // the smallest.
        test::WriteFile(dir / "Index_D.xml", "1");
        test::WriteFile(dir / "INDEX_D.XML", "2");
        test::WriteFile(dir / "index_d.Xml", "3");
    }
    test::TempFolder dir;
    FaultyFileSystem fs;
};

TEST_F(MediaPathTest, ResolvesEachComponentIgnoringAsciiCase) {
    const struct {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"SURVEY/TISEKI/SURV_TSK.XML", "survey/Tiseki/surv_tsk.xml"},
        {"SURVEY/TISEKI/", "survey/Tiseki/"},
        {"index_d.xml", "INDEX_D.XML"},  // several in other cases: the smallest name
        {"index_d.Xml", "index_d.Xml"},  // the exact name wins
        {"SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.pdf", "survey/Tiseki/WORK/F1PROC_1/TF1H1001.pdf"},
        {"MISSING/a.pdf", "MISSING/a.pdf"},
        {"ＳＵＲＶＥＹ/x", "ＳＵＲＶＥＹ/x"},  // full-width letters do not fold
    };
    // From the first component without a match the rest is kept as given: SURVEY/TISEKI/WORK/...
    // becomes survey/Tiseki/WORK/...
    for (const auto& c : cases)
        EXPECT_EQ(dir / c.expected, ResolveMediaPath(fs, dir.path(), c.relative)) << c.relative;
}

TEST_F(MediaPathTest, ExactPathCostsOneStatAndIndexListsOnce) {
    const long before = fs.calls();
    EXPECT_EQ(dir / "survey/Tiseki/surv_tsk.xml",
              ResolveMediaPath(fs, dir.path(), "survey/Tiseki/surv_tsk.xml"));
    // The exact spelling is tried before any listing, so a hit costs a single call.
    EXPECT_EQ(1, fs.calls() - before);

    CFolderIndex index(fs, dir.path());
    ASSERT_EQ(0, index.error());
    EXPECT_EQ("INDEX_D.XML", index.Find("Index_d.XML"));
    EXPECT_EQ("survey", index.Find("Survey"));
    EXPECT_EQ("", index.Find("TIND_D01.DTD"));
    EXPECT_EQ(dir / "TIND_D01.DTD", index.Resolve("TIND_D01.DTD"));
    // The count runs from the start of the test, so one listing serves the index and its look-ups.
    EXPECT_EQ(1, fs.CallsOf(FsOp::ListFolder));
}

TEST_F(MediaPathTest, LookAnswersTypeOfAndFindAtOnce) {
    test::WriteFile(dir / "TF1H1001.JPG", "photo");
    ASSERT_EQ(0, ::symlink("TF1H1001.JPG", (dir / "tf1h1001.jpg").c_str()));
    const std::string longName(70, 'a');  // longer than a look-up lower-cases on the stack
    test::WriteFile(dir / (longName + ".jpg"), "");
    CFolderIndex index(fs, dir.path());
    ASSERT_EQ(0, index.error());

    // exactType describes the entry with exactly this name, links included, while found may be a
    // different spelling.
    const struct {
        std::string name;
        FileType exactType;
        std::string found;
        FileType foundType;
    } cases[] = {
        {"tf1h1001.jpg", FileType::Link, "TF1H1001.JPG", FileType::File},  // a link is no answer
        {"SURVEY", FileType::None, "survey", FileType::Folder},
        {"missing.jpg", FileType::None, "", FileType::None},
        {std::string(70, 'A') + ".JPG", FileType::None, longName + ".jpg", FileType::File},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CFolderIndex::Lookup look = index.Look(c.name);
        EXPECT_EQ(c.exactType, look.exactType);
        EXPECT_EQ(c.exactType, index.TypeOf(c.name));
        EXPECT_EQ(c.found, look.found);
        EXPECT_EQ(c.found, index.Find(c.name));
        EXPECT_EQ(c.foundType, look.foundType);
    }
}

TEST_F(MediaPathTest, ResolveFileNameTouchesOnlyTheLastComponent) {
    EXPECT_EQ(dir / "survey/Tiseki/surv_tsk.xml",
              ResolveFileName(fs, dir / "survey/Tiseki/SURV_TSK.XML"));
    // There is no folder SURVEY, and its case is not corrected, so the path comes back unchanged.
    EXPECT_EQ(dir / "SURVEY/Tiseki/SURV_TSK.XML",
              ResolveFileName(fs, dir / "SURVEY/Tiseki/SURV_TSK.XML"));
    // A listing that fails leaves the name as given.
    fs.Fail(FsOp::ListFolder, EACCES);
    EXPECT_EQ(dir / "survey/Tiseki/SURV_TSK.XML",
              ResolveFileName(fs, dir / "survey/Tiseki/SURV_TSK.XML"));
}

}  // namespace
}  // namespace orvo
