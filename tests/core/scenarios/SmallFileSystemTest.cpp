// A medium on a small file system of its own (a tmpfs mounted for the test), left with less and
// less room: the conversion either finishes exactly as on a roomy disk or leaves the medium
// exactly as it was, whether the check before the first change refuses it or the disk fills up
// halfway. Needs the right to mount (root); skipped otherwise.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "MediumFixture.h"
#include "TreeSnapshot.h"
#include "core/sys/MediumFileSystem.h"

namespace orvo {
namespace {

using test::CadastralMedium;

constexpr std::size_t kPhotoBytes = 64 * 1024;

// The order: every photo moves (1003 -> 1001, 1001 -> 1002, 1002 -> 1003), and a new
// photo from outside the medium is copied in as 1004.
struct ShiftedMedium : CadastralMedium {
    ShiftedMedium()
        : CadastralMedium({{"TF1H1003.PDF", std::string(kPhotoBytes, 'c')},
                           {"TF1H1001.PDF", std::string(kPhotoBytes, 'a')},
                           {"TF1H1002.PDF", std::string(kPhotoBytes, 'b')}}) {
        test::WriteFile(outside + "new.jpg", std::string(kPhotoBytes, 'n'));
    }
};

test::RunResult Convert(const CadastralMedium& m, std::vector<std::string>* texts = nullptr) {
    CMediumFileSystem fs;
    test::GoAheadPrompt prompt;
    CMediaSession session(fs, prompt, m.work);
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, m.root);
    session.AddDeliverable(m.outside + "new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    const test::RunResult result = test::RunConvertCommand(session);
    if (texts) *texts = prompt.texts;
    return result;
}

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// A tmpfs of `size` bytes at a fresh folder, with TMPDIR pointing into it for the lifetime of
// this object.
class SmallMount {
public:
    explicit SmallMount(std::size_t size) {
        std::string pattern = "/tmp/orvo-small-XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        const std::string options = "size=" + std::to_string(size) + ",mode=0700";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error_ = errno;
            return;
        }
        mounted_ = true;
        if (const char* old = std::getenv("TMPDIR")) savedTmp_ = old;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~SmallMount() {
        if (savedTmp_)
            ::setenv("TMPDIR", savedTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
    std::optional<std::string> savedTmp_;
};

// What a given room left on the medium's file system must end in.
enum class Expect {
    Refused,  // before the first change, by the checks
    Either,   // converted, or the disk filled up halfway and all was undone
    Converted,
};
struct Room {
    std::size_t bytes;
    Expect expect;
};

class SmallFileSystem : public testing::TestWithParam<Room> {};

TEST_P(SmallFileSystem, ConvertsFullyOrLeavesTheMediumAsItWas) {
    test::Tree converted;
    {
        const ShiftedMedium roomy;
        ASSERT_EQ(test::RunResult::Converted, Convert(roomy));
        converted = test::SnapshotTree(roomy.root);
    }

    SmallMount mount(2 * 1024 * 1024);
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(mount.error());
    const ShiftedMedium m;
    const std::uint64_t free = FreeBytes(mount.path());
    const Room room = GetParam();
    ASSERT_GT(free, room.bytes);
    test::WriteFile(mount.path() + "/filler", std::string(free - room.bytes, 'f'));
    const test::Tree before = test::SnapshotTree(m.root);
    const test::Tree outside = test::SnapshotTree(m.outside);

    std::vector<std::string> texts;
    const test::RunResult result = Convert(m, &texts);
    const test::Tree after = test::SnapshotTree(m.root);
    if (room.expect != Expect::Either) {
        EXPECT_EQ(room.expect == Expect::Converted, result == test::RunResult::Converted);
    }
    if (room.expect == Expect::Refused && !texts.empty()) {
        EXPECT_NE("変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。", texts.back());
    }
    if (result == test::RunResult::Converted) {
        EXPECT_EQ("", test::TreeDiff(converted, after));
    } else {
        EXPECT_EQ("", test::TreeDiff(before, after)) << "not converted, yet changed";
        ASSERT_FALSE(texts.empty());
        const std::string& last = texts.back();
        EXPECT_TRUE(last.starts_with("変換を開始できませんでした。") ||
                    last == "変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。" ||
                    last == "納品媒体フォルダへ書き込むことができません。")
            << last;
    }
    EXPECT_EQ("", test::TreeDiff(outside, test::SnapshotTree(m.outside)));
    EXPECT_FALSE(std::filesystem::exists(m.root + ".orvo-journal"));
}

INSTANTIATE_TEST_SUITE_P(RoomLeft, SmallFileSystem,
                         testing::Values(Room{0, Expect::Refused}, Room{8 * 1024, Expect::Refused},
                                         Room{96 * 1024, Expect::Refused},
                                         Room{160 * 1024, Expect::Either},
                                         Room{256 * 1024, Expect::Either},
                                         Room{1024 * 1024, Expect::Converted}),
                         [](const testing::TestParamInfo<Room>& info) {
                             return std::to_string(info.param.bytes / 1024) + "KiB";
                         });

}  // namespace
}  // namespace orvo
