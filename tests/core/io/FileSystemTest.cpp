// The convenience operations on the file-system seam: whole reads, comparisons, atomic
// replacement.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "core/sys/FileSystem.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;

TEST(WriteFileAtomically, ReplacesContentAndKeepsPermissionBits) {
    test::TempFolder dir;
    const std::string path = dir / "a.xml";
    test::WriteFile(path, "old");
    // 0640 differs from the 0644 that a new file commonly gets under umask 022, so a replacement
    // that did not take over the old mode would show up in the last check.
    RealFileSystem().ChangeMode(path, 0640);

    ASSERT_EQ(0, WriteFileAtomically(RealFileSystem(), path, "new content"));
    EXPECT_EQ("new content", test::ReadFile(path));
    FileStat st;
    ASSERT_EQ(0, RealFileSystem().Stat(path, st));
    EXPECT_EQ(0640u, st.mode);
}

// Each failing step of the save leaves the original byte for byte and no temporary file.
TEST(WriteFileAtomically, AnyFailingStepLeavesOriginalUntouched) {
    const struct {
        FsOp op;
        int error;
    } cases[] = {{FsOp::OpenFile, EACCES}, {FsOp::Write, ENOSPC},   {FsOp::Sync, EIO},
                 {FsOp::Close, EIO},       {FsOp::ChangeMode, EIO}, {FsOp::Rename, EIO}};
    for (const auto& c : cases) {
        test::TempFolder dir;
        const std::string path = dir / "a.xml";
        test::WriteFile(path, "original bytes");
        FaultyFileSystem fs;
        // The empty path filter lets the fault hit whatever name the temporary file gets.
        fs.Fail(c.op, c.error, {}, 0, -1);
        // The injected error itself must come back: a full disk at Write gives ENOSPC, whatever
        // the cleanup does afterwards.
        EXPECT_EQ(c.error, WriteFileAtomically(fs, path, "replacement")) << int(c.op);
        EXPECT_EQ("original bytes", test::ReadFile(path));
        std::vector<FolderEntry> entries;
        // The one entry expected is a.xml itself; a second would be the temporary file.
        ASSERT_EQ(0, RealFileSystem().ListFolder(dir.path(), entries));
        EXPECT_EQ(1u, entries.size()) << "temporary file left behind, op " << int(c.op);
    }
}

// FAT and exFAT keep no permission bits: refusing to set them does not stop the save.
TEST(WriteFileAtomically, FileSystemWithoutPermissionBitsStillSaves) {
    // These three errors mean "not supported here" and are tolerated at ChangeMode, while EIO at
    // the same step fails the save in the test above.
    for (int error : {EPERM, EOPNOTSUPP, ENOSYS}) {
        test::TempFolder dir;
        const std::string path = dir / "a.xml";
        test::WriteFile(path, "original bytes");
        FaultyFileSystem fs;
        fs.Fail(FsOp::ChangeMode, error, {}, 0, -1);
        EXPECT_EQ(0, WriteFileAtomically(fs, path, "replacement")) << error;
        EXPECT_EQ("replacement", test::ReadFile(path));
    }
}

TEST(FileHoldsExactly, ComparesEveryByteAndTheLength) {
    test::TempFolder dir;
    const std::string path = dir / "big.xml";
    std::string content(200 * 1024, 'x');  // several read chunks
    // The pattern repeats every 182 bytes, which divides no power of two, so a chunk of such a
    // size compared at the wrong offset does not match by chance.
    for (std::size_t i = 0; i < content.size(); i += 7)
        content[i] = static_cast<char>('a' + i % 26);
    test::WriteFile(path, content);

    std::string lateByte = content;
    // Flipping the lowest bit turns the 'x' at offset 153600 into 'y': the length stays equal and
    // only this byte can give the difference away.
    lateByte[150 * 1024] ^= 1;
    const struct {
        const char* name;
        std::string bytes;
        bool same;
    } cases[] = {
        {"same", content, true},
        {"one byte differs in a later chunk", lateByte, false},
        {"file is longer", content.substr(0, content.size() - 1), false},
        {"file is shorter", content + "y", false},
        {"empty", "", false},
    };
    // In the "file is longer" case every byte given matches, so the length alone must decide.
    for (const auto& c : cases)
        EXPECT_EQ(c.same, FileHoldsExactly(RealFileSystem(), path, c.bytes)) << c.name;

    // A missing file is not an empty one, though both would yield zero bytes.
    EXPECT_FALSE(FileHoldsExactly(RealFileSystem(), dir / "missing.xml", ""));
    FaultyFileSystem failing;
    failing.Fail(FsOp::Read, EIO, {}, 0, -1);
    // The bytes are identical here, yet a file that cannot be read does not count as equal.
    EXPECT_FALSE(FileHoldsExactly(failing, path, content));
}

}  // namespace
}  // namespace orvo
