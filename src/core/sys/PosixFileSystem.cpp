/*
 * Carries out the file operations with direct POSIX calls and returns 0 or the errno of the call
 * that failed. Between BeginRun and EndRun, Unlink and a RenameNoReplace within one folder keep
 * that folder open and pass bare names to the kernel, so a series of changes there resolves the
 * folder path once. Operations that may change what a folder path means close the held folder
 * first. Renaming without replacing tries up to three ways, strongest first, and notes what it
 * learnt in an atomic that the caller supplies.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/base/PathOps.h"
#include "core/sys/FileSystem.h"
#include "core/sys/PosixCalls.h"

namespace orvo {
namespace posix {

FileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::File;
    if (S_ISDIR(mode)) return FileType::Folder;
    if (S_ISLNK(mode)) return FileType::Link;
    return FileType::Other;
}

void Fill(const struct stat& st, FileStat& out) {
    out.type = TypeOf(st.st_mode);
    // 07777 keeps the permission, setuid, setgid and sticky bits and cuts the type bits: 0100644
    // gives File above and 0644 here.
    out.mode = st.st_mode & 07777;
    out.uid = st.st_uid;
    out.size = st.st_size;
    out.modified = st.st_mtim;
    out.device = st.st_dev;
    out.inode = st.st_ino;
}

int OpenFlagsOf(unsigned flags) {
    int oflags = O_CLOEXEC;
    const bool read = flags & kOpenRead, write = flags & kOpenWrite;
    // The access modes are values, not bits to combine: O_RDONLY | O_WRONLY is not O_RDWR, so the
    // pair is chosen as a whole.
    oflags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (flags & kOpenCreate) oflags |= O_CREAT;
    if (flags & kOpenExclusive) oflags |= O_EXCL;
    if (flags & kOpenTruncate) oflags |= O_TRUNC;
    if (flags & kOpenNoFollow) oflags |= O_NOFOLLOW;
    if (flags & kOpenNonBlock) oflags |= O_NONBLOCK;
    // With O_TMPFILE the path names a folder, and open(2) demands write access along with it.
    if (flags & kOpenUnnamed) oflags |= O_TMPFILE;
    return oflags;
}

int ListOpenFolder(int fd, std::vector<FolderEntry>& out) {
    out.clear();
    // Once fdopendir succeeds the stream owns `fd` and closedir closes it. On failure `fd` is
    // still ours, hence the close by hand, after errno is saved from being overwritten.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each entry, because the work on an entry may set it.
    errno = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry entry{std::string(name), FileType::Other};
        switch (e->d_type) {
            case DT_REG:
                entry.type = FileType::File;
                break;
            case DT_DIR:
                entry.type = FileType::Folder;
                break;
            case DT_LNK:
                entry.type = FileType::Link;
                break;
            case DT_UNKNOWN: {
                struct stat st;
                // An entry that has vanished since, or cannot be examined, stays in the list as
                // Other.
                if (::fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    entry.type = TypeOf(st.st_mode);
                break;
            }
            default:
                break;
        }
        out.push_back(std::move(entry));
        errno = 0;
    }
    return errno;
}

namespace {

// These errnos say that the flag is not supported here. Others, such as EEXIST, are the verdict on
// this rename and are returned at once.
bool NoFlagRename(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// A file system, or a kind of entry, that has no hard links.
bool NoHardLink(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

int LookThenRename(int fromDir, const char* from, int toDir, const char* to) {
    struct stat st;
    // The link itself is examined, so a dangling link also counts as a taken name. Errors other
    // than ENOENT leave it open whether the name is free, so nothing is renamed.
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}

// 0, or the errno of linking; a link made and its source not dropped is undone.
int LinkThenUnlink(int fromDir, const char* from, int toDir, const char* to) {
    // linkat checks for the new name and makes it in one step, so an existing `to` gives EEXIST
    // and stays as it was. With flags 0 a symbolic link is linked itself, not its target.
    if (::linkat(fromDir, from, toDir, to, 0) != 0) return errno;
    if (::unlinkat(fromDir, from, 0) != 0) {
        const int err = errno;
        ::unlinkat(toDir, to, 0);
        return err;
    }
    return 0;
}

}  // namespace

int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to,
                      std::atomic<NoReplaceRename>& how) {
    // Relaxed order is enough: the value is a hint that guards no other data, and threads that
    // learn at the same time merely repeat the tries.
    NoReplaceRename known = how.load(std::memory_order_relaxed);
    if (known == NoReplaceRename::Unknown || known == NoReplaceRename::Flag) {
        if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) {
            how.store(NoReplaceRename::Flag, std::memory_order_relaxed);
            return 0;
        }
        if (!NoFlagRename(errno)) return errno;
        // Also resets a learnt Flag. Without this the link way below would be skipped and the
        // rename would go straight to the weaker look.
        known = NoReplaceRename::Unknown;
    }
    if (known == NoReplaceRename::Unknown || known == NoReplaceRename::Link) {
        const int err = LinkThenUnlink(fromDir, from, toDir, to);
        if (err == 0) how.store(NoReplaceRename::Link, std::memory_order_relaxed);
        // Success leaves here too, since 0 is not one of the errnos that NoHardLink accepts.
        if (!NoHardLink(err)) return err;
        // A folder has no hard links even where files do: only a file's failure teaches
        // that the file system has none.
        struct stat st;
        if (known == NoReplaceRename::Unknown &&
            ::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            how.store(NoReplaceRename::Look, std::memory_order_relaxed);
    }
    return LookThenRename(fromDir, from, toDir, to);
}

}  // namespace posix

namespace {

using posix::Fill;
using posix::RenameNoReplaceAt;

// A path split at its last "/": the folder with the "/", and the name after it.
struct SplitPath {
    // "/a/b.txt" gives "/a/" and "b.txt". `name` points into the path's own buffer, so a split is
    // valid only while that string lives unchanged.
    explicit SplitPath(const std::string& path)
        : folder(FolderPartOf(path)), name(path.c_str() + folder.size()) {}
    // A name that an open folder can resolve as the whole path would.
    bool usable() const {
        // "/a/b/" leaves an empty name and "b.txt" an empty folder; both go through the path-based
        // calls instead.
        const std::string_view n(name);
        return !folder.empty() && !n.empty() && n != "." && n != "..";
    }
    std::string_view folder;
    const char* name;
};

// The only state is the folder held during a run. Calls that use its descriptor keep mutex_ until
// they finish, so no other thread can close it and have its number reused meanwhile.
class PosixFileSystem final : public IFileSystem {
public:
    int Stat(const std::string& path, FileStat& out) override {
        struct stat st;
        // Cleared first, so a failed call leaves default values instead of those of an earlier
        // file.
        out = FileStat{};
        if (::stat(path.c_str(), &st) != 0) return errno;
        Fill(st, out);
        return 0;
    }

    int Lstat(const std::string& path, FileStat& out) override {
        struct stat st;
        out = FileStat{};
        if (::lstat(path.c_str(), &st) != 0) return errno;
        Fill(st, out);
        return 0;
    }

    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override {
        fd = ::open(path.c_str(), posix::OpenFlagsOf(flags), mode);
        return fd < 0 ? errno : 0;
    }

    // May return fewer bytes than asked for; `got` of 0 with result 0 is the end of the file. A
    // read interrupted by a signal is repeated.
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno != EINTR) {
                got = 0;
                return errno;
            }
        }
    }

    // Returns 0 only when all bytes are written. If 4 of 10 bytes go out, the next round continues
    // at byte 4 with 6 left. After an error the part already written stays in the file.
    int Write(int fd, const void* data, std::size_t size) override {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    int Sync(int fd) override { return ::fsync(fd) == 0 ? 0 : errno; }
    int SyncFileSystemOf(int fd) override { return ::syncfs(fd) == 0 ? 0 : errno; }
    int SpaceOf(int fd, FileSystemSpace& out) override {
        struct statvfs st {};
        if (::fstatvfs(fd, &st) != 0) return errno;
        // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
        // blocks of 4096 give 4096000 bytes. The cast comes first so the product is computed in 64
        // bits.
        out.freeBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
        out.nameMax = st.f_namemax;
        out.sizeUnknown = st.f_blocks == 0;
        return 0;
    }

    int Close(int fd) override { return ::close(fd) == 0 ? 0 : errno; }

    int Rename(const std::string& from, const std::string& to) override {
        // The rename may move the held folder or one above it. The descriptor would follow the
        // moved folder while its path came to mean another one.
        LetFolderGo();
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    // The paths may lie on any file system: what one offers is not kept for the next rename.
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        std::atomic<posix::NoReplaceRename> how{posix::NoReplaceRename::Unknown};
        const SplitPath source(from), target(to);
        if (source.usable() && target.usable() && source.folder == target.folder) {
            std::lock_guard lock(mutex_);
            if (const int dir = HeldFolder(source.folder); dir >= 0)
                return RenameNoReplaceAt(dir, source.name, dir, target.name, how);
        } else {
            // Within one folder no release is needed: HeldFolder either holds that folder already
            // or closes the other one first.
            LetFolderGo();
        }
        // Also reached when no folder could be held; the full paths then report the error, if any.
        return RenameNoReplaceAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), how);
    }

    int Unlink(const std::string& path) override {
        const SplitPath split(path);
        if (split.usable()) {
            std::lock_guard lock(mutex_);
            if (const int dir = HeldFolder(split.folder); dir >= 0)
                return ::unlinkat(dir, split.name, 0) == 0 ? 0 : errno;
        }
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }

    int MakeFolder(const std::string& path, mode_t mode) override {
        LetFolderGo();
        return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
    }

    int RemoveFolder(const std::string& path) override {
        LetFolderGo();
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    }

    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override {
        out.clear();
        // O_DIRECTORY makes anything but a folder fail with ENOTDIR.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        return posix::ListOpenFolder(fd, out);
    }

    int ChangeMode(const std::string& path, mode_t mode) override {
        return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
    }

    int SetModifiedTime(const std::string& path, const timespec& time) override {
        // The first time is the access time, which UTIME_OMIT leaves alone.
        const timespec times[2] = {{0, UTIME_OMIT}, time};
        return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
    }

    // Runs are counted, so they may nest or overlap between threads; the folder is closed when the
    // last one ends.
    void BeginRun() override {
        std::lock_guard lock(mutex_);
        ++runs_;
    }
    void EndRun() override {
        std::lock_guard lock(mutex_);
        if (runs_ > 0 && --runs_ == 0) CloseHeld();
    }

private:
    // The open folder `folder` during a run (opening it and letting the previous one go), or
    // -1: not in a run, or it cannot be opened (the path-based call then reports why).
    // Caller holds mutex_.
    int HeldFolder(std::string_view folder) {
        if (runs_ == 0) return -1;
        if (heldFd_ >= 0 && heldPath_ == folder) return heldFd_;
        CloseHeld();
        try {
            heldPath_.assign(folder);
        } catch (...) {
            return -1;
        }
        // O_PATH suffices for the *at calls and needs no read permission on the folder. After a
        // failure heldFd_ is -1, so the next call tries again even for the same path.
        heldFd_ = ::open(heldPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return heldFd_;
    }
    // Caller holds mutex_.
    void CloseHeld() {
        if (heldFd_ >= 0) ::close(heldFd_);
        heldFd_ = -1;
        heldPath_.clear();
    }
    void LetFolderGo() {
        std::lock_guard lock(mutex_);
        CloseHeld();
    }

    std::mutex mutex_;
    int runs_ = 0;
    int heldFd_ = -1;
    std::string heldPath_;
};

}  // namespace

IFileSystem& RealFileSystem() {
    // Built on first use, which the language makes thread-safe. The instance is shared, so runs
    // begun by different users of it add up.
    static PosixFileSystem fs;
    return fs;
}

}  // namespace orvo
