// The built-in TIND_D04.DTD: the compiled image and writing it onto a medium.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "DtdImage.h"
#include "FaultyFileSystem.h"
#include "PublishedDtdTime.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/fileops/FileOps.h"
#include "core/operations/BuiltInDtd.h"
#include "core/operations/BuiltInDtdImage.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::ScriptedPrompt;

// Converts all of `text` in one iconv call. `text` is taken by value because iconv wants a
// non-const pointer to its input. A failure is reported with EXPECT, so the calling test goes on.
std::string Convert(const std::string& from, const std::string& to, std::string text) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    EXPECT_NE(reinterpret_cast<iconv_t>(-1), cd);
    // Four bytes of room per input byte exceeds what UTF-8 and UTF-16LE need in either direction,
    // so the single call cannot run out of space.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = text.data();
    char* at = out.data();
    std::size_t inLeft = text.size(), outLeft = out.size();
    EXPECT_NE(static_cast<std::size_t>(-1), ::iconv(cd, &in, &inLeft, &at, &outLeft));
    ::iconv_close(cd);
    // iconv lowers `outLeft` by what it writes: "a\nb" to UTF-16LE gets a 16-byte buffer, leaves
    // 10 and so keeps 6.
    out.resize(out.size() - outLeft);
    return out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // matched again. `from` must not be empty, or the loop would never end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(BuiltInDtdImage, IsTheResourceAsUtf16LeWithMarkAndCrlf) {
    const std::string image(BuiltInDtdImage());
    const std::string source = test::ReadFile(ORVO_RESOURCES_DIR "/TIND_D04.DTD");
    ASSERT_GE(image.size(), 2u);
    EXPECT_EQ("\xFF\xFE", image.substr(0, 2));
    const std::string firstLine =
        Convert("UTF-8", "UTF-16LE", "<!-- TIND_D04.DTD / 2013/04 -->\r\n");
    EXPECT_EQ(firstLine, image.substr(2, firstLine.size()));
    // A resource that already starts with the mark is in stored form; otherwise it is UTF-8 with
    // LF and is compared after converting the image back.
    if (source.substr(0, 2) == "\xFF\xFE") {
        EXPECT_EQ(source, image);  // the published file is kept byte for byte
    } else {
        // The exact size, mark included, so an edit of the resource that changes its length must
        // change this number too.
        EXPECT_EQ(4862u, image.size());
        const std::string text = Convert("UTF-16LE", "UTF-8", image.substr(2));
        // Catches a lone CR or LF. The comparison below would miss a lone LF, because it only
        // turns CRLF pairs into LF.
        EXPECT_EQ(std::string::npos, ReplaceAll(text, "\r\n", "").find_first_of("\r\n"));
        EXPECT_EQ(source, ReplaceAll(text, "\r\n", "\n"));
    }
}

TEST(BuiltInDtdImage, BuildRulesForTheSource) {
    struct Case {
        std::string source;
        bool ok;
        std::string image;
    };
    const std::string mark = "\xFF\xFE";
    // 𠮷 lies outside the 16-bit range, so it also covers surrogate pairs: four bytes in UTF-8, two
    // code units in UTF-16LE.
    const std::string stored =
        mark + Convert("UTF-8", "UTF-16LE", "<!-- a -->\r\n<!ELEMENT 𠮷>\r\n");
    const Case cases[] = {
        {"<!-- a -->\n<!ELEMENT 𠮷>\n", true, stored},
        {"\xEF\xBB\xBF<!-- a -->\r\n<!ELEMENT 𠮷>\r", true, stored},
        {stored, true, stored},
        {mark + Convert("UTF-8", "UTF-16LE", "a\nb"), false, ""},  // stored form needs CRLF
        {mark + "a", false, ""},
        {"\xFE\xFF\0a", false, ""},
        {"a\x83\x5C", false, ""},     // not UTF-8
        {"\xED\xA0\x80", false, ""},  // a surrogate
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string image, error;
        EXPECT_EQ(c.ok, tools::MakeDtdImage(c.source, image, error));
        // A refused source must leave the image empty and set an error; an accepted one leaves the
        // error empty.
        EXPECT_EQ(c.image, image);
        EXPECT_EQ(c.ok, error.empty());
    }
}

class WriteBuiltInDtdTest : public testing::Test {
protected:
    void SetUp() override {
        ops.SetSleep([](std::chrono::milliseconds) {});
    }

    int Write() { return static_cast<int>(WriteBuiltInDtd(ops, path)); }

    test::TempFolder dir;
    const std::string path = dir / "TIND_D04.DTD";
    FaultyFileSystem fs;
    ScriptedPrompt prompt;
    // Declared last because it is built from `fs` and `prompt`, which must exist before it and
    // outlive it.
    CFileOps ops{fs, prompt};
};

TEST_F(WriteBuiltInDtdTest, ReplacesFileWithImageAndPublishedTime) {
    test::WriteFile(path, "<!-- old -->\n");
    ASSERT_EQ(0, Write());
    EXPECT_EQ(std::string(BuiltInDtdImage()), test::ReadFile(path));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(test::PublishedDtdTime(), st.st_mtime);
    EXPECT_TRUE(prompt.texts().empty());

    // A refused time leaves a good file.
    fs.Fail(FsOp::SetModifiedTime, EPERM);
    EXPECT_EQ(0, Write());
    EXPECT_EQ(std::string(BuiltInDtdImage()), test::ReadFile(path));
}

TEST_F(WriteBuiltInDtdTest, FailuresGiveTheirCodes) {
    struct Fault {
        FsOp op;
        int error;
        int code;
    };
    // Failing to open gives -4; a failure in any later step listed here gives -5.
    const Fault faults[] = {{FsOp::OpenFile, EACCES, -4},
                            {FsOp::Write, ENOSPC, -5},
                            {FsOp::Sync, EIO, -5},
                            {FsOp::Close, EIO, -5}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(static_cast<int>(f.op));
        test::WriteFile(path, "<!-- old -->\n");
        fs.ClearFaults();
        fs.Fail(f.op, f.error);
        EXPECT_EQ(f.code, Write());
        // The old file stays; nothing partial is left beside it.
        EXPECT_EQ("<!-- old -->\n", test::ReadFile(path));
        std::vector<FolderEntry> entries;
        // Listed through the real file system, so the armed fault cannot affect the check. A
        // leftover temporary file would make the count 2.
        ASSERT_EQ(0, RealFileSystem().ListFolder(dir.path(), entries));
        EXPECT_EQ(1u, entries.size());
    }
}

// Where the image cannot be renamed over the old file, the old file is deleted first.
TEST_F(WriteBuiltInDtdTest, CancelledDeleteKeepsTheOldFile) {
    test::WriteFile(path, "<!-- old -->\n");
    fs.Fail(FsOp::Rename, EBUSY, "TIND_D04.DTD", 0, -1);
    // Both faults are needed: with only the rename failing, the old file could be deleted and the
    // prompt would not appear.
    fs.Fail(FsOp::Unlink, EBUSY, "/TIND_D04.DTD", 0, -1);
    EXPECT_EQ(-1, Write());
    EXPECT_EQ("<!-- old -->\n", test::ReadFile(path));
    ASSERT_EQ(1u, prompt.texts().size());
    // Position 0 means the message starts with this text; whatever follows it is not checked.
    EXPECT_EQ(0u, prompt.texts()[0].find("ファイルを削除できません。"));
}

}  // namespace
}  // namespace orvo
