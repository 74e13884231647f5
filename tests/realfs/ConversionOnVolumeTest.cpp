// The same conversion on each file system media live on gives, byte for byte, the medium it
// gives on ext4, which `check` then finds sound, and which the file system's own check finds
// consistent and a remount keeps.
#include <gtest/gtest.h>

#include <ostream>

#include "ScratchVolume.h"
#include "VolumeMedium.h"

namespace orvo::test {
namespace {

struct VolumeCase {
    VolumeKind kind;
    std::uint64_t bytes;  // the image: each file system's smallest usable size or more
};

void PrintTo(const VolumeCase& c, std::ostream* out) {
    *out << NameOf(c.kind) << ", " << (c.bytes >> 20) << " MiB";
}

class ConversionOnVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(ConversionOnVolume, GivesTheMediumExt4Gives) {
    const VolumeCase& c = GetParam();
    if (const std::string reason = CannotMount(c.kind); !reason.empty()) GTEST_SKIP() << reason;
    TempFolder temp;
    const std::string added = temp / "設置状況①.jpg";
    WriteFile(added, "an added jpeg");
    const std::vector<std::string> edits = SmallMediumEdits(added);
    const ReferenceConversion reference = ConvertOnTmp(SmallMedium(), edits);
    ASSERT_EQ("", reference.error);

    ScratchVolume volume(c.kind, c.bytes);
    ASSERT_EQ("", volume.error());
    std::string error;
    ASSERT_TRUE(WriteMedium(SmallMedium(), volume.root(), &error)) << error;
    ASSERT_EQ("", TreeDifferences(reference.before, TreeOf(volume.root())));

    const RunResult converted = Convert(volume.root(), edits, temp.path());
    EXPECT_EQ(0, converted.status) << converted.out << converted.err;
    EXPECT_EQ("", TreeDifferences(reference.after, TreeOf(volume.root())));
    // The fixture's own errors (no DTD beside SURVEY.XML, a record of another kind without its
    // folder) are found on ext4 too: check finds nothing else.
    EXPECT_EQ(reference.findings, Findings(volume.root()));

    ASSERT_EQ("", volume.Unmount());
    EXPECT_EQ("", volume.Check(false));
    ASSERT_EQ("", volume.Mount());
    EXPECT_EQ("", TreeDifferences(reference.after, TreeOf(volume.root())));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ConversionOnVolume,
                         ::testing::Values(VolumeCase{VolumeKind::Exfat, 64 << 20},
                                           VolumeCase{VolumeKind::Ntfs, 64 << 20},
                                           VolumeCase{VolumeKind::Fat32, 64 << 20},
                                           VolumeCase{VolumeKind::Xfs, 320 << 20},
                                           VolumeCase{VolumeKind::Btrfs, 256 << 20}),
                         [](const auto& info) { return std::string(NameOf(info.param.kind)); });

}  // namespace
}  // namespace orvo::test
