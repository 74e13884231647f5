/*
 * Builds a file system in an image file and mounts, unmounts, kills or checks it by running the
 * system's own tools. A table entry per kind, from InfoOf, decides which programs run and whether
 * they get the image or a loop device. Failures travel as text, with an empty string for success.
 * Mount, Unmount, PullOut and Check share mounted_ and loop_: a check needs the volume unmounted,
 * while the loop device stays attached across unmounting and remounting until the destructor.
 */
#include "ScratchVolume.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "SystemCommand.h"

namespace orvo::test {
namespace {

using namespace std::chrono_literals;

// The two flags are independent: exFAT is a FUSE program on a loop device, NTFS and FAT32 are FUSE
// programs given the image itself, and XFS and btrfs are kernel mounts on a loop device.
struct KindInfo {
    const char* name;
    bool fuse;  // served by a FUSE program
    bool loop;  // mounted from a loop device
    const char* mkfs;
    std::vector<std::string> mkfsOptions;
    const char* mounter;  // the FUSE program, or the kernel file system type for mount -t
    std::vector<std::string> checkOnly;  // the check without repairs, before the device
    std::vector<std::string> checkRepair;
};

// The entries are static, so callers may keep the reference.
const KindInfo& InfoOf(VolumeKind kind) {
    static const KindInfo exfat{"exFAT",
                                true,
                                true,
                                "mkfs.exfat",
                                {},
                                "mount.exfat-fuse",
                                {"fsck.exfat", "-n"},
                                {"fsck.exfat", "-y"}};
    static const KindInfo ntfs{
        "NTFS", true, false, "mkfs.ntfs", {"-F", "-Q"}, "ntfs-3g", {"ntfsfix", "-n"}, {"ntfsfix"}};
    static const KindInfo fat32{"FAT32",
                                true,
                                false,
                                "mkfs.vfat",
                                {"-F", "32"},
                                "fusefat",
                                {"fsck.vfat", "-n"},
                                {"fsck.vfat", "-a"}};
    static const KindInfo xfs{
        "XFS", false, true, "mkfs.xfs", {"-q"}, "xfs", {"xfs_repair", "-n"}, {"xfs_repair"}};
    static const KindInfo btrfs{"btrfs",
                                false,
                                true,
                                "mkfs.btrfs",
                                {"-q"},
                                "btrfs",
                                {"btrfs", "check", "--readonly"},
                                {"btrfs", "check", "--repair"}};
    switch (kind) {
        case VolumeKind::Exfat:
            return exfat;
        case VolumeKind::Ntfs:
            return ntfs;
        case VolumeKind::Fat32:
            return fat32;
        case VolumeKind::Xfs:
            return xfs;
        case VolumeKind::Btrfs:
            return btrfs;
    }
    return exfat;
}

bool KernelHas(const std::string& type) {
    std::ifstream in("/proc/filesystems");
    // Lines look like "nodev<tab>tmpfs" or "<tab>xfs". The whole text after the last tab is
    // compared, so a type never matches as part of a longer name.
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.rfind('\t');
        if (line.substr(tab == std::string::npos ? 0 : tab + 1) == type) return true;
    }
    return false;
}

std::string Failed(const std::vector<std::string>& argv, const CommandResult& r) {
    std::string text;
    for (const std::string& a : argv) text += a + " ";
    return text + "failed (" + std::to_string(r.status) + "): " + r.output;
}

// Runs argv; empty when it succeeded, else what failed.
std::string Run(const std::vector<std::string>& argv) {
    const CommandResult r = RunCommand(argv);
    return r.ok() ? std::string() : Failed(argv, r);
}

}  // namespace

const char* NameOf(VolumeKind kind) {
    return InfoOf(kind).name;
}

// Returns the first obstacle found. A test calls this before making a volume, to skip rather than
// fail.
std::string CannotMount(VolumeKind kind) {
    const KindInfo& info = InfoOf(kind);
    if (::geteuid() != 0) return "mounting an image needs root";
    if (info.fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) return "no usable /dev/fuse";
    if (info.loop && ::access("/dev/loop-control", R_OK | W_OK) != 0) return "no loop devices";
    // For a kernel mount, mounter is a file system type and not a program, so it is looked up here
    // and left out of the program list below.
    if (!info.fuse && !KernelHas(info.mounter))
        return std::string("the kernel has no ") + info.mounter;
    std::vector<std::string> programs = {info.mkfs, "umount", info.checkOnly.front()};
    if (info.fuse) programs.push_back(info.mounter);
    if (info.loop) programs.push_back("losetup");
    if (!info.fuse) programs.push_back("mount");
    for (const std::string& p : programs)
        if (FindProgram(p).empty()) return p + " is not installed";
    return {};
}

// Does not throw when a command fails: the steps stop at the first failure and error_ keeps its
// text, so callers must look at error() before using root(). image_ and root_ are built from
// folder_, which the class therefore declares ahead of them.
ScratchVolume::ScratchVolume(VolumeKind kind, std::uint64_t bytes)
    : kind_(kind), image_(folder_ / "volume.img"), root_(folder_ / "mnt/") {
    const KindInfo& info = InfoOf(kind);
    try {
        MakeFolders(root_);
    } catch (const std::exception& e) {
        error_ = e.what();
        return;
    }
    error_ = Run({"truncate", "-s", std::to_string(bytes), image_});
    if (!error_.empty()) return;
    // For FAT32 this becomes "mkfs.vfat -F 32" and the image path. The tools format the image file
    // directly, so no loop device is needed yet.
    std::vector<std::string> mkfs = {info.mkfs};
    mkfs.insert(mkfs.end(), info.mkfsOptions.begin(), info.mkfsOptions.end());
    mkfs.push_back(image_);
    error_ = Run(mkfs);
    if (error_.empty()) error_ = Mount();
}

// Unmounts first, since a loop device cannot be released while a mount uses it. The image's folder
// goes after this body, with the members.
ScratchVolume::~ScratchVolume() {
    if (mounted_) Unmount();
    Detach();
}

std::string ScratchVolume::Attach() {
    // Mount and Check both call this, so a device that is already attached is reused.
    if (!loop_.empty()) return {};
    const std::vector<std::string> argv = {"losetup", "-f", "--show", image_};
    // Tests running at the same time may take the same free device: losetup then fails, and
    // the next try finds another.
    CommandResult r;
    for (int attempt = 0; attempt < 20; ++attempt) {
        r = RunCommand(argv);
        if (r.ok()) break;
        std::this_thread::sleep_for(100ms);
    }
    if (!r.ok()) return Failed(argv, r);
    // losetup prints the device path and a newline; reading one word drops the newline.
    std::istringstream(r.output) >> loop_;
    return loop_.empty() ? Failed(argv, r) : std::string();
}

void ScratchVolume::Detach() {
    if (loop_.empty()) return;
    // The device can stay busy briefly after an unmount, so this retries for about two seconds.
    for (int attempt = 0; attempt < 20 && !RunCommand({"losetup", "-d", loop_}).ok(); ++attempt)
        std::this_thread::sleep_for(100ms);
    loop_.clear();
}

std::string ScratchVolume::Mount() {
    if (mounted_) return {};
    const KindInfo& info = InfoOf(kind_);
    if (info.loop)
        if (std::string err = Attach(); !err.empty()) return err;
    const std::string source = info.loop ? loop_ : image_;
    // The slash is dropped so that the argument is spelled exactly as ServingProcess later
    // searches for it.
    const std::string point = root_.substr(0, root_.size() - 1);
    std::vector<std::string> argv;
    // fusefat allows writing only when given rw+.
    if (kind_ == VolumeKind::Fat32)
        argv = {info.mounter, "-o", "rw+", source, point};
    else if (info.fuse)
        argv = {info.mounter, source, point};
    else
        argv = {"mount", "-t", info.mounter, source, point};
    if (std::string err = Run(argv); !err.empty()) return err;
    mounted_ = true;
    return {};
}

// Finds the program by the mount point among its arguments. Kernel mounts and unmounted volumes
// give -1.
pid_t ScratchVolume::ServingProcess() const {
    if (!mounted_ || !InfoOf(kind_).fuse) return -1;
    const std::vector<pid_t> found = ProcessesWithArgument(root_.substr(0, root_.size() - 1));
    return found.empty() ? -1 : found.front();
}

std::string ScratchVolume::Unmount() {
    if (!mounted_) return {};
    const std::string point = root_.substr(0, root_.size() - 1);
    // Looked up before unmounting: once mounted_ is false, ServingProcess returns -1.
    const pid_t server = ServingProcess();
    std::string error;
    // A program that has just ended may still hold the mount for a moment.
    bool done = false;
    for (int attempt = 0; attempt < 20 && !done; ++attempt) {
        done = RunCommand({"umount", point}).ok();
        if (!done) std::this_thread::sleep_for(100ms);
    }
    // A lazy unmount frees the mount point at once, but the error is still returned so that the
    // test notices.
    if (!done) {
        error = "the volume stayed busy; unmounted lazily";
        RunCommand({"umount", "-l", point});
    }
    mounted_ = false;
    // umount can return while the FUSE program is still writing to the image. Without this wait, a
    // following Check could read a half-written volume. Kernel mounts have no server and skip it.
    if (server > 0 && !WaitUntilGone(server, 20s)) {
        ::kill(server, SIGKILL);
        error += " the FUSE program did not end";
    }
    return error;
}

std::string ScratchVolume::PullOut() {
    const pid_t server = ServingProcess();
    if (server <= 0) return "no FUSE program serves the volume";
    // SIGKILL leaves the program no chance to flush, so whatever it still held in memory is lost,
    // as with a pulled stick.
    if (::kill(server, SIGKILL) != 0) return "cannot kill the FUSE program";
    WaitUntilGone(server, 10s);
    mounted_ = false;
    // The mount entry outlives its program and must go before Mount can use the folder again.
    // loop_ is kept for the Check and Mount that follow.
    return Run({"umount", "-l", root_.substr(0, root_.size() - 1)});
}

std::string ScratchVolume::Check(bool repair) {
    const KindInfo& info = InfoOf(kind_);
    // A checker working on a mounted volume would see, or with repairs change, data still in use.
    if (mounted_) return "the volume is mounted";
    if (info.loop)
        if (std::string err = Attach(); !err.empty()) return err;
    std::vector<std::string> argv = repair ? info.checkRepair : info.checkOnly;
    argv.push_back(info.loop ? loop_ : image_);
    const CommandResult r = RunCommand(argv);
    // With repairs, 1 is "errors found and corrected" (fsck.exfat, fsck.vfat).
    return r.ok() || (repair && r.status == 1) ? std::string() : Failed(argv, r);
}

}  // namespace orvo::test
