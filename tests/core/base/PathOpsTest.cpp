/*
 * Runs the path functions over tables of plain strings and compares the exact results, so no file
 * has to exist. Splitting, folder normalisation and joining come first. Lexical normalisation
 * follows, and the containment table builds on the same rules for dots and repeated slashes. The
 * last table covers values that must be refused as relative paths or file names.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/PathOps.h"

namespace orvo {
namespace {

// In each row folder + fileName gives back path, and baseName + ext gives back fileName. ext keeps
// its dot, so "photo." has ext "." but an empty extNoDot.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* fileName;
    const char* baseName;
    const char* ext;
    const char* extNoDot;
};

// The last dot of the file name decides: "photo.1.jpg" splits into "photo.1" and ".jpg", while the
// dot in "/data.old/" counts for nothing.
TEST(PathOps, SplitTable) {
    const SplitCase cases[] = {
        {"/data/photo.1.jpg", "/data/", "photo.1.jpg", "photo.1", ".jpg", "jpg"},
        {"/data.old/photo", "/data.old/", "photo", "photo", "", ""},
        {"photo.jpg", "", "photo.jpg", "photo", ".jpg", "jpg"},
        {"/data/", "/data/", "", "", "", ""},
        {"/a/名前.表.PDF", "/a/", "名前.表.PDF", "名前.表", ".PDF", "PDF"},
        {"/a/photo.", "/a/", "photo.", "photo", ".", ""},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.folder, SplitFolder(c.path));
        EXPECT_EQ(c.fileName, SplitFileName(c.path));
        EXPECT_EQ(c.baseName, SplitBaseName(c.path));
        EXPECT_EQ(c.ext, SplitExt(c.path));
        EXPECT_EQ(c.extNoDot, SplitExtNoDot(c.path));
    }
}

// A non-empty folder ends in exactly one slash. An empty one stays empty, since adding a slash
// would turn "no folder" into the root.
TEST(PathOps, NormalizeFolderPathAndJoin) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data///", "/data/"},
        {"/data", "/data/"},
        {"", ""},
        {"/データソ", "/データソ/"},
        {"/", "/"},
        {"///", "/"},
        {"rel", "rel/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(out, NormalizeFolderPath(in)) << in;
    EXPECT_EQ("/m/SURVEY/SURVEY.XML", JoinPath("/m//", "SURVEY/SURVEY.XML"));
    EXPECT_EQ("a.pdf", JoinPath("", "a.pdf"));
}

TEST(PathOps, PathStartsWithIgnoresAsciiCase) {
    EXPECT_TRUE(PathStartsWith("/MEDIA/SURVEY/a.pdf", "/media/"));
    // "/media" is shorter than the prefix by its final slash, so the folder does not start with
    // itself.
    EXPECT_FALSE(PathStartsWith("/media", "/media/"));
    EXPECT_TRUE(PathStartsWith("/x", ""));
    EXPECT_FALSE(PathStartsWith("/媒体Ａ/a", "/媒体ａ/"));
}

// A ".." at the root is dropped, but one that climbs above a relative start is kept: in "a/../.."
// the first cancels "a" and the second remains as "../". Unlike std::filesystem, a final ".."
// keeps a slash.
TEST(PathOps, LexicallyNormalTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b//c", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/a/b/..", "/a/"},
        {"/a/b/", "/a/b/"},
        {"a/../..", "../"},
        {"../a/./b", "../a/b"},
        {"a/..", "."},
        {"/", "/"},
        {"", ""},
        {"//a//", "/a/"},
        {"/ソ/../表", "/表"},
        // Already normal, or nearly so.
        {"SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF", "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF"},
        {"/m/.hidden/a...b/...", "/m/.hidden/a...b/..."},
        {".", "."},
        {"..", "../"},
        {"a//", "a/"},
        {"./a", "a"},
        {"a/.", "a/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(out, LexicallyNormal(in)) << in;
}

// Dots are resolved before comparing: "/media/../etc/passwd" becomes "/etc/passwd" and is outside.
// The match must end at a folder boundary, so "/media2" is not in "/media".
TEST(PathOps, IsInsideFolderTable) {
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/media/SURVEY/a.pdf", "/media/", true},
        {"/MEDIA/survey/a.pdf", "/media", true},
        {"/media2/x", "/media/", false},
        {"/media2/x", "/media", false},
        {"/media/", "/media/", false},  // the folder itself
        {"/media/../etc/passwd", "/media/", false},
        {"/media/a/../../media/b", "/media/", true},
        {"/media/./a", "/media/.", true},
        {"/other/a.pdf", "/media/", false},
        {"/x", "/", true},
        {"media/a", "/media/", false},  // relative against absolute
        {"a/b", ".", true},
        {"../b", ".", false},
        {"a/../../b", "", false},
        {"/媒体/a", "/媒体/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, IsInsideFolder(c.path, c.folder)) << c.path << " in " << c.folder;
}

// Backslashes count as separators here, and only a whole ".." component climbs, so "写真..jpg"
// passes. The explicit length 3 keeps the embedded NUL; without it the string would be just "a"
// and be accepted.
TEST(PathOps, SafeRelativePathsAndFileNames) {
    const struct {
        std::string value;
        bool relative;
        bool fileName;
    } cases[] = {
        {"SURVEY/TISEKI/WORK/F1PROC_1", true, false},
        {"TF1H1001.pdf", true, true},
        {"写真..jpg", true, true},
        {"..", false, false},
        {"a/../../etc", false, false},
        {"..\\..\\etc", false, false},
        {"/etc/passwd", false, false},
        {"\\etc", false, false},
        {"", false, false},
        {std::string("a\0b", 3), false, false},
        {".", true, false},
        {"a\\b", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.relative, IsSafeRelativePath(c.value)) << c.value;
        EXPECT_EQ(c.fileName, IsSafeFileName(c.value)) << c.value;
    }
}

}  // namespace
}  // namespace orvo
