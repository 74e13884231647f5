// Text replacement in management files: first matching line only, CRLF everywhere, character
// boundaries of the file's encoding, and the file untouched by any failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Cp932.h"
#include "FaultyFileSystem.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/fileops/FileOps.h"
#include "core/operations/TextReplacement.h"

namespace orvo {
namespace {

using test::Entries;
using test::FaultyFileSystem;
using test::FsOp;
using test::ScriptedPrompt;

// The edited file and the work folder lie side by side in one temporary folder, so a test can look
// for leftovers in each. The members are initialised in declaration order, and ops comes last
// because it is built from fs, prompt and work.
class ReplaceTextTest : public testing::Test {
protected:
    void SetUp() override {
        test::MakeFolders(work);
        // The sleep does nothing, so a wait between attempts costs the tests no time.
        ops.SetSleep([](std::chrono::milliseconds) {});
    }

    test::TempFolder dir;
    const std::string work = dir / "work/";
    const std::string file = dir / "INDEX_D.XML";
    FaultyFileSystem fs;
    ScriptedPrompt prompt;
    CFileOps ops{fs, prompt, work};
};

struct ReplaceCase {
    const char* name;
    std::string input;
    std::string search;
    std::string replacement;
    std::optional<std::string> expected;  // nullopt: refused, file untouched
};

// Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kSjisDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";
const std::string kU16Decl = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// Expected is the whole file, so the line ends of lines without a match are compared too. In the
// first row both X of line one become YY, while line two keeps its X and only gains CRLF. The
// UTF-32 row gives its length of 8 because a plain literal would end at the first zero byte.
const ReplaceCase kCases[] = {
    {"FirstMatchingLineOnlyEveryOccurrence", "a X b X\nX\n", "X", "YY", "a YY b YY\r\nX\r\n"},
    {"CrlfEverywhereLastLineWithoutEnd", "l1\r\nl2\nl3", "zz", "y", "l1\r\nl2\r\nl3\r\n"},
    {"NoMatchLinesUnchangedButCrlf", "<a>\n\n</a>\n", "TIND", "X", "<a>\r\n\r\n</a>\r\n"},
    {"EmptyFileStaysEmpty", "", "X", "Y", ""},
    {"DoctypeAndStylesheetNames",
     kSjisDecl + "\n<!DOCTYPE gyomudata SYSTEM \"TIND_D01.DTD\">\n<x>TIND_D01.DTD</x>\n",
     "TIND_D01.DTD", "TIND_D04.DTD",
     kSjisDecl + "\r\n<!DOCTYPE gyomudata SYSTEM \"TIND_D04.DTD\">\r\n<x>TIND_D01.DTD</x>\r\n"},
    // ソ is 83 5C: its trail byte is no backslash, and such a line does not count as a match.
    {"ShiftJisTrailBackslashIsNoMatch", kSjisDecl + "\n\x83\x5CX\n\\X \x83\x5CX\n", "\\X", "Y",
     kSjisDecl + "\r\n\x83\x5CX\r\nY \x83\x5CX\r\n"},
    // サ is 83 54 ("T" as trail byte).
    {"ShiftJisTrailAsciiIsNoMatch",
     "<?xml version='1.0' encoding='windows-31j'?>\n<a>\x83TIND</a><b>TIND</b>\n", "TIND", "Q",
     "<?xml version='1.0' encoding='windows-31j'?>\r\n<a>\x83TIND</a><b>Q</b>\r\n"},
    {"Cp932Spelling", "<?xml version=\"1.0\" encoding=\"CP932\" ?>\n\x83\x5C\\\n", "\\", "/",
     "<?xml version=\"1.0\" encoding=\"CP932\" ?>\r\n\x83\x5C/\r\n"},
    {"Utf8WithoutDeclaration", "ソ\\\nタ\n", "\\", "/", "ソ/\r\nタ\r\n"},
    // 上 is U+4E0A: a byte-wise scan would take its 0A byte for a line end.
    {"Utf16LittleEndianWithMark",
     "\xFF\xFE" + test::ToUtf16(kU16Decl + "\n<a>上TIND_D01.DTD</a>", false), "TIND_D01.DTD",
     "TIND_D04.DTD", "\xFF\xFE" + test::ToUtf16(kU16Decl + "\r\n<a>上TIND_D04.DTD</a>\r\n", false)},
    {"Utf16BigEndianWithoutMark", test::ToUtf16(kU16Decl + "\r\n<a>上X</a>\n<b>X</b>", true), "X",
     "ソ", test::ToUtf16(kU16Decl + "\r\n<a>上ソ</a>\r\n<b>X</b>\r\n", true)},
    {"Utf16OddLengthRefused", "\xFF\xFE<\0a\0>", "a", "b", std::nullopt},
    {"Utf32Refused", std::string("\xFF\xFE\0\0<\0\0\0", 8), "a", "b", std::nullopt},
    // EBCDIC "<?xml" and a line end (0x15) that is not "\n": CRLF would be added as ASCII.
    {"EbcdicRefused", "\x4C\x6F\xA7\x94\x93\x15\x4C\x81\x6E\x15", "a", "b", std::nullopt},
    // A stateful encoding hides ASCII bytes inside its characters.
    {"UnknownEncodingRefused", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\nX\n", "X", "Y",
     std::nullopt},
    {"EmptySearchRefused", "a\n", "", "Y", std::nullopt},
};

class ReplaceTextCases : public ReplaceTextTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTextCases, RewritesFileAndCleansUp) {
    const ReplaceCase& c = GetParam();
    // The mode set next is compared after the call, so a rewrite that swaps in a new file must
    // carry the old permissions over.
    test::WriteFile(file, c.input);
    ::chmod(file.c_str(), 0640);
    // The call must succeed exactly for the rows that have an expected text.
    EXPECT_EQ(c.expected.has_value(), ReplaceTextInFile(ops, c.search, file, c.replacement));
    // A refused row falls back to its input, so one comparison covers both the rewritten and the
    // untouched file.
    EXPECT_EQ(c.expected.value_or(c.input), test::ReadFile(file));
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_TRUE(Entries(work).empty());
    // The one entry taken off is the work folder, which leaves the edited file itself.
    EXPECT_EQ(1u, Entries(dir.path()).size() - 1);  // no temporary left beside the file
    // A refusal is reported by the return value alone, with no message to the user.
    EXPECT_TRUE(prompt.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceTextCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceTextTest, WriteFailureOfTheWorkFileLeavesFileUntouched) {
    // skip is the number of matching calls that still succeed before the error: 1 spares the first
    // call and hits the second.
    struct Fault {
        FsOp op;
        int error;
        int skip;
    };
    // The input is read and closed first: the second Close is the work file's.
    const Fault faults[] = {{FsOp::Write, ENOSPC, 0},
                            {FsOp::Write, EIO, 1},
                            {FsOp::Sync, EIO, 0},
                            {FsOp::Close, EIO, 1},
                            {FsOp::OpenFile, EACCES, 1}};
    std::string big;
    // The lines add up to about 469 kB. The row that fails the second Write needs a text too long
    // for a single one, or its fault would never strike.
    for (int i = 0; i < 20000; ++i) big += "line TIND_D01.DTD " + std::to_string(i) + "\n";
    test::WriteFile(file, big);
    for (const Fault& f : faults) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(f.op) << " " << f.error);
        // Each row starts without what the previous one left armed. The file needs no such reset,
        // since every failure must leave it equal to big.
        fs.ClearFaults();
        fs.Fail(f.op, f.error, {}, f.skip);
        EXPECT_FALSE(ReplaceTextInFile(ops, "TIND_D01.DTD", file, "TIND_D04.DTD"));
        EXPECT_EQ(big, test::ReadFile(file));
        EXPECT_TRUE(Entries(work).empty());
    }
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(ReplaceTextTest, FinalCopyAsksRetryAndFailsOnlyOnCancel) {
    test::WriteFile(file, "TIND_D01.DTD\n");
    // The fault strikes once, so the attempt after Retry goes through and exactly one question is
    // recorded.
    fs.Fail(FsOp::Rename, EIO, "INDEX_D.XML");
    prompt.Then(MsgAnswer::Retry);
    EXPECT_TRUE(ReplaceTextInFile(ops, "TIND_D01.DTD", file, "TIND_D04.DTD"));
    EXPECT_EQ("TIND_D04.DTD\r\n", test::ReadFile(file));
    ASSERT_EQ(1u, prompt.shown().size());
    EXPECT_EQ(MsgButtons::RetryCancel, prompt.shown()[0].buttons);
    EXPECT_EQ(0u, prompt.texts()[0].find("ファイルをコピーできません。"));

    // Clearing drops the first question, so the count below covers the second call alone. No
    // answer is scripted this time.
    prompt.Clear();
    fs.Fail(FsOp::Rename, EIO, "INDEX_D.XML");
    EXPECT_FALSE(ReplaceTextInFile(ops, "TIND_D04.DTD", file, "X"));  // Cancel
    EXPECT_EQ("TIND_D04.DTD\r\n", test::ReadFile(file));
    EXPECT_EQ(1u, prompt.texts().size());
    EXPECT_TRUE(Entries(work).empty());
}

TEST_F(ReplaceTextTest, FailsWithoutWorkFolderOrFile) {
    test::WriteFile(file, "X\n");
    // Built without a work folder, which must make the call fail before the file changes.
    CFileOps noWork{fs, prompt};
    EXPECT_FALSE(ReplaceTextInFile(noWork, "X", file, "Y"));
    EXPECT_EQ("X\n", test::ReadFile(file));
    EXPECT_FALSE(ReplaceTextInFile(ops, "X", dir / "MISSING.XML", "Y"));
    // A failed call must not create the file it was asked to edit.
    EXPECT_FALSE(test::Exists(dir / "MISSING.XML"));
    EXPECT_TRUE(Entries(work).empty());
}

// The caller asks for INDEX_D.XML while the disk holds index_d.xml. The rewrite must keep the name
// on the disk, as a second file in the caller's spelling would leave the old text beside the new.
TEST_F(ReplaceTextTest, FileNamedInAnotherCaseIsRewrittenInPlace) {
    test::WriteFile(dir / "index_d.xml", "TIND_D01.DTD\n");
    EXPECT_TRUE(ReplaceTextInFile(ops, "TIND_D01.DTD", file, "TIND_D04.DTD"));
    EXPECT_EQ("TIND_D04.DTD\r\n", test::ReadFile(dir / "index_d.xml"));
    EXPECT_FALSE(test::Exists(file));
}

}  // namespace
}  // namespace orvo
