/*
 * Implements IFileSystem directly on POSIX and Linux calls. Each operation returns 0 or the errno
 * value of the failed call, and results travel through reference parameters. Stat, Lstat and
 * ListFolder translate the system's file kinds into FileType, with TypeOf doing so for mode bits.
 * The class holds no state of its own, and RealFileSystem hands out a single shared instance.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/FileSystem.h"

namespace orvo {
namespace {

FileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::File;
    if (S_ISDIR(mode)) return FileType::Folder;
    if (S_ISLNK(mode)) return FileType::Link;
    return FileType::Other;
}

void Fill(const struct stat& st, FileStat& out) {
    out.type = TypeOf(st.st_mode);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
    // kind, which `type` carries.
    out.mode = st.st_mode & 07777;
    out.uid = st.st_uid;
    out.size = st.st_size;
    out.modified = st.st_mtim;
    out.device = st.st_dev;
    out.inode = st.st_ino;
}

class PosixFileSystem final : public IFileSystem {
public:
    int Stat(const std::string& path, FileStat& out) override {
        struct stat st;
        // Reset first, so a failed call leaves default values and not those of an earlier file.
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
        // Close-on-exec keeps the descriptor from leaking into programs this process starts.
        int oflags = O_CLOEXEC;
        const bool read = flags & kOpenRead, write = flags & kOpenWrite;
        // With neither read nor write requested the file is opened read-only.
        oflags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
        if (flags & kOpenCreate) oflags |= O_CREAT;
        if (flags & kOpenExclusive) oflags |= O_EXCL;
        if (flags & kOpenTruncate) oflags |= O_TRUNC;
        // Makes the open fail when the last path component is a symbolic link; links in earlier
        // components are still followed.
        if (flags & kOpenNoFollow) oflags |= O_NOFOLLOW;
        fd = ::open(path.c_str(), oflags, mode);
        return fd < 0 ? errno : 0;
    }

    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) {
                // May be less than `size`; 0 with a return of 0 means end of file for a non-zero
                // `size`.
                got = static_cast<std::size_t>(n);
                return 0;
            }
            // A signal interrupted the call before any data arrived, so it is simply repeated.
            if (errno != EINTR) {
                got = 0;
                return errno;
            }
        }
    }

    int Write(int fd, const void* data, std::size_t size) override {
        const char* p = static_cast<const char*>(data);
        // write may take only part of the data. If it takes 4 of 10 bytes, p moves on by 4 and the
        // loop offers the other 6. After an error, earlier parts may already be in the file, and
        // their size is not reported.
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

    // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could
    // hit one reopened by another thread.
    int Close(int fd) override { return ::close(fd) == 0 ? 0 : errno; }

    int Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    int RenameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        // Only these two codes mean the flag or the call is unsupported. Others, such as EEXIST
        // for a taken name, are the real answer.
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // File systems without RENAME_NOREPLACE: link the new name (fails when it exists),
        // then drop the old one.
        if (::link(from.c_str(), to.c_str()) != 0) return errno;
        if (::unlink(from.c_str()) != 0) {
            // Saved before the clean-up unlink, which may overwrite errno.
            const int err = errno;
            ::unlink(to.c_str());
            return err;
        }
        return 0;
    }

    int Unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

    int MakeFolder(const std::string& path, mode_t mode) override {
        return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
    }

    int RemoveFolder(const std::string& path) override {
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    }

    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override {
        out.clear();
        // Closes the folder on every way out; the returned errno is read before closedir runs.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
        if (!dir) return errno;
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is therefore cleared here and again after each entry, since the work in between may set
        // it.
        errno = 0;
        while (const dirent* e = ::readdir(dir.get())) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            FolderEntry entry{name, FileType::Other};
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
                // Some file systems do not report the type in the listing. Ask for the entry
                // itself without following links, as DT_LNK does; if that fails it stays Other.
                case DT_UNKNOWN: {
                    struct stat st;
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
        // 0 at a normal end. On failure `out` still holds the entries read so far.
        return errno;
    }

    int ChangeMode(const std::string& path, mode_t mode) override {
        return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
    }

    int SetModifiedTime(const std::string& path, const timespec& time) override {
        // UTIME_OMIT leaves the access time as it is; only the second element, the modification
        // time, is set.
        const timespec times[2] = {{0, UTIME_OMIT}, time};
        return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
    }
};

}  // namespace

IFileSystem& RealFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace orvo
