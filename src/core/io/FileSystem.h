// The seam between the program and the operating system's file system.
//
// Every file operation of the core goes through IFileSystem so that tests can make any call
// fail on demand (ENOSPC, EACCES, EIO, ...) without a broken disk. Results are errno values:
// 0 is success, anything else the error the system reported. Nothing here throws.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum class FileType { None, File, Folder, Link, Other };

// A rename a thread is about to make with RenameNoReplace (IFileSystem::AnnounceRenames).
struct RenameAhead {
    std::string_view from;
    std::string_view to;
};

struct FileStat {
    FileType type = FileType::None;
    mode_t mode = 0;  // permission bits
    uid_t uid = 0;
    std::int64_t size = 0;
    timespec modified{};
    // Identity of the entry: two paths with the same device and inode name one entry.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What the file system holding an open file has room for (statvfs(2)).
struct FileSystemSpace {
    std::uint64_t freeBytes = 0;  // available to an unprivileged user
    std::uint64_t nameMax = 0;    // longest file name in bytes
};

struct FolderEntry {
    std::string name;
    FileType type = FileType::None;  // as lstat sees it: a link is Link
};

// Flags of OpenFile, a small subset of open(2).
enum OpenFlags : unsigned {
    kOpenRead = 1u << 0,
    kOpenWrite = 1u << 1,
    kOpenCreate = 1u << 2,
    kOpenExclusive = 1u << 3,  // with kOpenCreate: fail with EEXIST when the name exists
    kOpenTruncate = 1u << 4,
    kOpenNoFollow = 1u << 5,
    kOpenNonBlock = 1u << 6,  // a FIFO or device does not block the open
    // `path` is a folder: an unnamed file in it (O_TMPFILE), never seen by anyone and gone
    // when closed. EOPNOTSUPP or EISDIR where the file system or the seam has none.
    kOpenUnnamed = 1u << 7,
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // stat(2): follows symbolic links. A missing path gives ENOENT.
    virtual int Stat(const std::string& path, FileStat& out) = 0;
    // lstat(2): a symbolic link reports FileType::Link.
    virtual int Lstat(const std::string& path, FileStat& out) = 0;

    virtual int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) = 0;
    // Reads up to `size` bytes; `got` is 0 at end of file.
    virtual int Read(int fd, void* buffer, std::size_t size, std::size_t& got) = 0;
    // Writes all `size` bytes or fails.
    virtual int Write(int fd, const void* data, std::size_t size) = 0;
    virtual int Sync(int fd) = 0;
    // Flushes everything written to the file system that holds the open file `fd` (syncfs(2)):
    // one call instead of a flush per changed folder. Wrappers pass it on; the default flushes
    // `fd` alone.
    virtual int SyncFileSystemOf(int fd) { return Sync(fd); }
    // The free space and name limit of the file system that holds the open file `fd`.
    // Wrappers pass it on; the default knows neither (ENOSYS).
    virtual int SpaceOf(int fd, FileSystemSpace& out) {
        (void)fd;
        (void)out;
        return ENOSYS;
    }
    virtual int Close(int fd) = 0;

    // rename(2): replaces an existing target.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Fails with EEXIST when `to` exists (renameat2 RENAME_NOREPLACE, or link + unlink).
    virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
    virtual int Unlink(const std::string& path) = 0;
    virtual int MakeFolder(const std::string& path, mode_t mode) = 0;
    virtual int RemoveFolder(const std::string& path) = 0;
    // Entries of a folder without "." and "..", in the order the system gives them.
    virtual int ListFolder(const std::string& path, std::vector<FolderEntry>& out) = 0;
    virtual int ChangeMode(const std::string& path, mode_t mode) = 0;
    virtual int SetModifiedTime(const std::string& path, const timespec& time) = 0;

    // A run of many renames and deletions begins / ends (runs nest). During a run the file
    // system may keep the folder of the last file it renamed or deleted open and resolve the
    // next names in that folder against it, instead of walking the whole path again. It lets
    // the folder go when an operation works elsewhere, renames with replacing, creates or
    // removes a folder, and at the end of the outermost run. Wrappers pass both on.
    virtual void BeginRun() {}
    virtual void EndRun() {}

    // The renames (RenameNoReplace) the calling thread makes next, in this order. A file
    // system that records every change before making it may record these now, all in one go,
    // and then make them without a record each. `renames` must stay valid until the thread
    // announces again; an empty list ends the announcement. Others ignore it.
    virtual void AnnounceRenames(std::span<const RenameAhead> renames) { (void)renames; }

    // The folder of the medium now worked on ("" for none); loading a medium sets it. A file
    // system confined to the medium (CMediumFileSystem) opens it and resolves every path below
    // it without following symbolic links; others ignore it. Returns 0 or the errno of
    // opening the folder. Wrappers pass it on.
    virtual int SetMediumRoot(const std::string& folder) {
        (void)folder;
        return 0;
    }
};

// Begins a run of operations on `fs` for the lifetime of this object.
class CFileSystemRun {
public:
    explicit CFileSystemRun(IFileSystem& fs) : fs_(fs) { fs_.BeginRun(); }
    ~CFileSystemRun() { fs_.EndRun(); }
    CFileSystemRun(const CFileSystemRun&) = delete;
    CFileSystemRun& operator=(const CFileSystemRun&) = delete;

private:
    IFileSystem& fs_;
};

// The process's real file system (POSIX calls).
IFileSystem& RealFileSystem();

// Convenience operations built on the seam's primitives, so injected faults reach them.

// Opens the folder at `path` for reading, runs `use(fd)` and closes it. Returns the first
// errno of the three (0 when all succeeded).
int WithOpenFolder(IFileSystem& fs, const std::string& path, const std::function<int(int fd)>& use);

// Reads the whole file into `out`. Returns 0 or the errno of the failing call.
int ReadWholeFile(IFileSystem& fs, const std::string& path, std::string& out);
// Reads the whole file into `out` when it holds at most `limit` bytes; EFBIG (and nothing read)
// when the file is larger, checked before the first byte is read and again while reading, so a
// huge or growing file never costs more than `limit` bytes of memory.
int ReadFileUpTo(IFileSystem& fs, const std::string& path, std::size_t limit, std::string& out);
// Reads the first chunk of the file (up to 64 KiB) into `out`.
int ReadFileHead(IFileSystem& fs, const std::string& path, std::string& out);
// True when the file at `path` holds exactly `bytes`; false when it differs or cannot be read.
// Reads in chunks: no copy of the file is made.
bool FileHoldsExactly(IFileSystem& fs, const std::string& path, std::string_view bytes);

// Replaces the file at `path` with `data` atomically: writes a temporary file in the same
// folder, syncs it, gives it the permission bits of the file it replaces (ReplacedFileMode), or
// `newMode` under the umask for a new file, and renames it over `path`. On any failure the
// temporary file is removed, the original is untouched, and the errno of the first failing call is
// returned.
int WriteFileAtomically(IFileSystem& fs, const std::string& path, const std::string& data,
                        mode_t newMode = 0644);

}  // namespace orvo
