// A conversion on an exFAT stick that is all but full ends converted or untouched, byte for
// byte; untouched, it fails and says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "ScratchVolume.h"
#include "VolumeMedium.h"

namespace orvo::test {
namespace {

constexpr int kAreas = 5;
constexpr int kPhotos = 20;
constexpr const char* kFiller = "filler.bin";

// Fills the volume with `name` until it is full, then gives `left` bytes back. Empty, or what
// failed.
std::string FillLeaving(const std::string& root, const char* name, off_t left) {
    const std::string path = root + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return "cannot create " + path;
    const std::string chunk(64 * 1024, 'f');
    off_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.data(), chunk.size());
        if (n <= 0) break;
        size += n;
    }
    const int full = errno;
    std::string error;
    if (full != ENOSPC)
        error = "the filler stopped before the volume was full: errno " + std::to_string(full);
    else if (::ftruncate(fd, size > left ? size - left : 0) != 0 || ::fsync(fd) != 0)
        error = "cannot give room back";
    ::close(fd);
    return error;
}

std::uint64_t FreeBytes(const std::string& root) {
    struct statvfs st {};
    return ::statvfs(root.c_str(), &st) == 0 ? std::uint64_t(st.f_bavail) * st.f_frsize : 0;
}

bool Holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Refused before the first change for want of room, or stopped by the full medium and rolled
// back (the system's text of ENOSPC, in English or Japanese).
bool SaysUntouchedForWantOfRoom(const std::string& text) {
    const bool refused = Holds(text, "納品媒体フォルダは変更していません") &&
                         Holds(text, "納品媒体フォルダの空き容量が足りません");
    const bool rolledBack = Holds(text, "納品媒体フォルダは変換前の状態に戻しました") &&
                            (Holds(text, "No space left on device") || Holds(text, "空き領域"));
    return refused || rolledBack;
}

class FullExfatVolume : public ::testing::TestWithParam<off_t> {};

TEST_P(FullExfatVolume, ConvertsOrLeavesTheMediumAsItWas) {
    if (const std::string reason = CannotMount(VolumeKind::Exfat); !reason.empty())
        GTEST_SKIP() << reason;
    const MediumContents layout = LargeMedium(kAreas, kPhotos);
    const std::vector<std::string> edits = LargeMediumEdits(kPhotos);
    const ReferenceConversion reference = ConvertOnTmp(layout, edits);
    ASSERT_EQ("", reference.error);

    ScratchVolume volume(VolumeKind::Exfat, 16 << 20);
    ASSERT_EQ("", volume.error());
    std::string error;
    ASSERT_TRUE(WriteMedium(layout, volume.root(), &error)) << error;
    ASSERT_EQ("", FillLeaving(volume.root(), kFiller, GetParam()));
    const std::uint64_t left = FreeBytes(volume.root());
    TreeBytes before = TreeOf(volume.root());
    const std::string filler = before[kFiller];
    before.erase(kFiller);

    TempFolder temp;
    const RunResult r = Convert(volume.root(), edits, temp.path());
    TreeBytes after = TreeOf(volume.root());
    EXPECT_EQ(filler, after[kFiller]);
    after.erase(kFiller);
    if (r.status == 0) {
        EXPECT_EQ("", TreeDifferences(reference.after, after)) << left << " bytes free";
    } else {
        EXPECT_EQ(1, r.status) << r.out << r.err;
        EXPECT_EQ("", TreeDifferences(before, after)) << left << " bytes free\n" << r.out;
        EXPECT_TRUE(SaysUntouchedForWantOfRoom(r.out + r.err)) << r.out << r.err;
    }
    std::printf("%llu bytes free: %s\n", static_cast<unsigned long long>(left),
                r.status == 0 ? "converted" : "left as it was");
    ASSERT_EQ("", volume.Unmount());
    EXPECT_EQ("", volume.Check(false));
}

// From a few KB left (the check before the first change refuses) to just enough.
INSTANTIATE_TEST_SUITE_P(BytesLeft, FullExfatVolume,
                         ::testing::Values(4 << 10, 96 << 10, 160 << 10, 256 << 10, 1 << 20));

}  // namespace
}  // namespace orvo::test
