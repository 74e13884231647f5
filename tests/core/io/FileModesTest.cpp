// Permission bits of what the tool writes: a replaced file keeps the old bits without
// setuid, setgid and sticky; a new file and a copy are never more open than the umask allows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "TempFolder.h"
#include "core/sys/CopyFile.h"
#include "core/sys/FileModes.h"
#include "core/sys/FileSystem.h"

namespace orvo {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
    return st.st_mode & 07777;
}

// Sets the umask for the lifetime of this object.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

TEST(FileModes, UmaskIsReadWithoutChangingIt) {
    const Umask mask(027);
    EXPECT_EQ(027u, ProcessUmask());
    EXPECT_EQ(027u, ProcessUmask());
}

TEST(FileModes, ReplacedKeepsOldBitsNewAndCopiesFollowTheUmask) {
    struct Case {
        const char* name;
        mode_t before;    // of the file replaced, or of the copy's source
        mode_t replaced;  // WriteFileAtomically over it
        mode_t copied;    // CopyFileReplacing of it
    };
    const Case cases[] = {
        {"setuid, setgid and world-write", 06777, 0777, 0755},
        {"sticky", 01644, 0644, 0644},
        {"world-writable data", 0666, 0666, 0644},
        {"private", 0600, 0600, 0600},
    };
    const Umask mask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string file = dir / "INDEX_D.XML", copy = dir / "copy.pdf";
        test::WriteFile(file, "old");
        ASSERT_EQ(0, ::chmod(file.c_str(), c.before));
        ASSERT_EQ(0, CopyFileReplacing(RealFileSystem(), file, copy));
        EXPECT_EQ(c.copied, ModeOf(copy));
        ASSERT_EQ(0, WriteFileAtomically(RealFileSystem(), file, "new"));
        EXPECT_EQ(c.replaced, ModeOf(file));
    }

    test::TempFolder dir;
    ASSERT_EQ(0, WriteFileAtomically(RealFileSystem(), dir / "new.xml", "new", 0666));
    EXPECT_EQ(0644u, ModeOf(dir / "new.xml"));
}

}  // namespace
}  // namespace orvo
