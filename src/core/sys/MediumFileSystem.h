// A file system confined to one delivery medium.
//
// The medium's root folder is held open (the folder itself may be reached through links: a
// mount point, a link in the home folder). Every path lexically at or below the root is
// resolved beneath that descriptor without following any symbolic link, so nothing a medium
// holds can lead an operation outside it:
//
// - Stat fails with ELOOP for a link (callers see "not a file"); Lstat reports it as
//   FileType::Link, so listings and deletions still see links as links.
// - OpenFile and ListFolder never pass through a link, neither in the folders on the way nor
//   as the last component.
// - Name operations (rename, unlink, folders, mode, time) act on the entry itself in its
//   parent folder, which is opened beneath the root.
// - A rename between the medium and a place outside it fails with EXDEV.
//
// Paths outside the root (the work folder, files the user adds) go to the outer file system
// given at construction. Which paths are below the root is decided on lexically normalised
// paths, component by component and in exact letter case.
//
// During a run (IFileSystem::BeginRun) the parent folders of the last few name operations
// stay open and the next operations in them use them: a conversion renames thousands of
// files in one record folder, and between the record folders it looks at the folders above
// them. A descriptor pins its folder, so a link put in its place later does not redirect it.
// A folder is let go when an operation of this file system renames or removes it (or a
// folder above it), and all are at the end of the outermost run.
//
// Thread-safe. Operations run side by side: only finding the folder an operation acts in is
// serialised, and a held folder stays open while an operation uses it. An operation working
// in a folder that another thread renames meanwhile acts in that folder where it now is, as
// with any descriptor (nothing leaves the medium by it).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/sys/FileSystem.h"
#include "core/sys/PosixCalls.h"

namespace orvo {

class CMediumFileSystem final : public IFileSystem {
public:
    // How paths below the root are resolved: openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS)
    // where the kernel has it, else one component at a time with O_NOFOLLOW. Stepwise always
    // takes the second way.
    enum class Resolution { Auto, Stepwise };

    // `outside` must outlive this object.
    explicit CMediumFileSystem(IFileSystem& outside = RealFileSystem(),
                               Resolution resolution = Resolution::Auto);
    ~CMediumFileSystem() override;
    CMediumFileSystem(const CMediumFileSystem&) = delete;
    CMediumFileSystem& operator=(const CMediumFileSystem&) = delete;

    // Opens `folder` as the root (following links) and lets the previous root go; "" confines
    // nothing. When the folder cannot be opened, every path below it fails with that errno,
    // which is returned.
    int SetMediumRoot(const std::string& folder) override;
    // The root as set, ending in "/"; "" when there is none.
    const std::string& root() const { return rootFolder_; }

    int Stat(const std::string& path, FileStat& out) override;
    int Lstat(const std::string& path, FileStat& out) override;
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override;
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override;
    int Write(int fd, const void* data, std::size_t size) override;
    int Sync(int fd) override;
    int SyncFileSystemOf(int fd) override;
    int SpaceOf(int fd, FileSystemSpace& out) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, mode_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override;
    int ChangeMode(const std::string& path, mode_t mode) override;
    int SetModifiedTime(const std::string& path, const timespec& time) override;
    void BeginRun() override;
    void EndRun() override;

private:
    class Folder;

    // True when `path` is the root or below it; `relative` then gets the rest ("" for the
    // root itself), without a leading or trailing "/".
    bool Below(const std::string& path, std::string& relative) const;
    // Opens `relative` beneath the root with `flags` (O_CLOEXEC and O_NOFOLLOW added); the
    // descriptor or -errno.
    int OpenBeneath(std::string_view relative, int flags, mode_t mode = 0);
    // Stepwise OpenBeneath from the open folder `dir`.
    static int OpenStepwise(int dir, std::string_view relative, int flags, mode_t mode);
    // The parent folder of the entry `relative` (a null-terminated string's view), and in
    // `name` its last component ("." for the root itself). During a run the folder opened is
    // held in place of the one used longest ago. Caller holds mutex_; the folder stays open
    // without it for as long as the object lives.
    Folder ParentOf(std::string_view relative, const char*& name);
    // Lets every held folder go that is `relative` or lies below it. Caller holds mutex_.
    void Forget(std::string_view relative);
    void LetHeldGo();
    // StatBelow and RenameBelow are called with `lock` held on mutex_ and let it go for the
    // system call.
    int StatBelow(const std::string& relative, FileStat& out, std::unique_lock<std::mutex>& lock);
    // A name operation: `inside(parentFd, name)` on the entry's parent folder for a path
    // below the root, `outside()` for any other path. `relative` receives the path below the
    // root.
    template <class InsideCall, class OutsideCall>
    int OnEntry(const std::string& path, std::string& relative, InsideCall inside,
                OutsideCall outside);
    int RenameBelow(const std::string& from, const std::string& to, bool replace,
                    std::unique_lock<std::mutex>& lock);
    bool IsOwn(int fd);

    // A folder descriptor shared by the root or the held list and the operations using it;
    // closed when the last of them lets it go.
    struct OpenFolder {
        int fd;
        explicit OpenFolder(int descriptor) : fd(descriptor) {}
        ~OpenFolder();
        OpenFolder(const OpenFolder&) = delete;
        OpenFolder& operator=(const OpenFolder&) = delete;
    };

    IFileSystem& outside_;
    const Resolution resolution_;

    std::mutex mutex_;
    std::string rootFolder_;  // as root() gives it
    std::string rootKey_;     // lexically normal, no trailing "/" (unless it is "/")
    std::shared_ptr<OpenFolder> root_;
    int rootFd_ = -1;    // root_'s descriptor, for use under mutex_
    int rootError_ = 0;  // errno of opening the root; 0 when rootFd_ is open
    // How the medium's file system renames without replacing (learnt once per medium).
    std::atomic<posix::NoReplaceRename> noReplace_{posix::NoReplaceRename::Unknown};
    int runs_ = 0;
    struct Held {
        std::shared_ptr<OpenFolder> folder;  // null: the slot is free
        std::string path;                    // relative to the root
        std::uint64_t used = 0;
    };
    std::array<Held, 8> held_;
    std::uint64_t uses_ = 0;

    std::mutex fdMutex_;
    std::unordered_set<int> ownFds_;  // opened below the root; the rest belong to outside_
};

}  // namespace orvo
