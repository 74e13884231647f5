// A real file system made in an image file and mounted for one test, the way media are mounted
// on Debian: exFAT through exfat-fuse on a loop device, NTFS through ntfs-3g, FAT32 through
// fusefat, XFS and btrfs by the kernel on a loop device. Unmounted, and its loop device
// detached, whatever happens to the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "TempFolder.h"

namespace orvo::test {

enum class VolumeKind { Exfat, Ntfs, Fat32, Xfs, Btrfs };

// "exFAT", "NTFS", ...: for test names and messages.
const char* NameOf(VolumeKind kind);
// Why this machine cannot make and mount such a volume (not root, no /dev/fuse, no loop
// devices, a program missing); empty when it can.
std::string CannotMount(VolumeKind kind);

class ScratchVolume {
public:
    // Makes the file system in an image of `bytes` bytes (sparse) and mounts it; error() says
    // what failed.
    ScratchVolume(VolumeKind kind, std::uint64_t bytes);
    ~ScratchVolume();
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    // Empty, or what failed in the constructor.
    const std::string& error() const { return error_; }
    VolumeKind kind() const { return kind_; }
    // The mount point, ending in "/".
    const std::string& root() const { return root_; }

    // Empty, or what failed. Unmount waits until the FUSE program has written everything and
    // ended, so the image may be checked afterwards.
    std::string Mount();
    std::string Unmount();
    // The stick pulled out: the FUSE program killed with SIGKILL and the dead mount taken away
    // (umount -l). The image keeps whatever the program had written. Empty, or what failed.
    std::string PullOut();
    // The file system's own check of the unmounted image (fsck.exfat, fsck.vfat, ...), without
    // repairs or with them. Empty when it found nothing wrong (or repaired it), else its output.
    std::string Check(bool repair);

    // The FUSE program serving the mount; -1 when there is none.
    pid_t ServingProcess() const;

private:
    std::string Attach();
    void Detach();

    VolumeKind kind_;
    TempFolder folder_;  // destroyed last: the image and the mount point
    std::string image_;
    std::string root_;
    std::string loop_;  // the loop device exfat-fuse is given; empty when none is attached
    bool mounted_ = false;
    std::string error_;
};

}  // namespace orvo::test
