/*
 * Copies one regular file over a target path so that the target changes in a single rename. The
 * source is checked and opened first, then its bytes go into an exclusively created temporary file
 * beside the target, which is synced, closed and given the source's mode and time. The first error
 * is carried through the remaining steps, so cleanup runs on failure too.
 */
#include "core/io/CopyFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "core/base/PathOps.h"

namespace orvo {
namespace {

// File systems without Unix modes or times (FAT media) refuse to set them; the copy is
// still good.
bool NotKept(int err) {
    return err == EPERM || err == EOPNOTSUPP;
}

// Leaves `fd` open and `temp` set on success. Pid and counter keep names apart between processes
// and calls; after 100 taken names the result is EEXIST.
int CreateTemporary(IFileSystem& fs, const std::string& to, std::string& temp, int& fd) {
    static std::atomic<unsigned> counter{0};
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp = SplitFolder(to) + ".orvo-copy-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++) + ".tmp";
        err =
            fs.OpenFile(temp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600, fd);
    }
    return err;
}

int CopyData(IFileSystem& fs, int in, int out) {
    // Left uninitialised: zeroing it would touch every page even for a file of a few bytes.
    constexpr std::size_t kSize = 256 * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kSize);
    for (;;) {
        std::size_t got = 0;
        if (int err = fs.Read(in, buffer.get(), kSize, got)) return err;
        if (got == 0) return 0;
        if (int err = fs.Write(out, buffer.get(), got)) return err;
    }
}

}  // namespace

int CopyFileReplacing(IFileSystem& fs, const std::string& from, const std::string& to) {
    FileStat source;
    if (int err = fs.Stat(from, source)) return err;
    if (source.type == FileType::Folder) return EISDIR;
    // A FIFO is refused here, before an open that could block.
    if (source.type != FileType::File) return EINVAL;

    int in = -1;
    if (int err = fs.OpenFile(from, kOpenRead, 0, in)) return err;
    std::string temp;
    int out = -1;
    int err = CreateTemporary(fs, to, temp, out);
    if (err) {
        fs.Close(in);
        return err;
    }

    err = CopyData(fs, in, out);
    // Synced before the rename, so the target's name does not come to stand for data still
    // unwritten.
    if (!err) err = fs.Sync(out);
    const int closeOut = fs.Close(out);
    if (!err) err = closeOut;
    fs.Close(in);
    if (!err) {
        // The mask drops set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
        const int modeErr = fs.ChangeMode(temp, source.mode & 0777);
        if (modeErr && !NotKept(modeErr)) err = modeErr;
    }
    if (!err) {
        // Set after the last write, which would itself move the modification time.
        const int timeErr = fs.SetModifiedTime(temp, source.modified);
        if (timeErr && !NotKept(timeErr)) err = timeErr;
    }
    if (!err) err = fs.Rename(temp, to);
    if (err) fs.Unlink(temp);
    return err;
}

}  // namespace orvo
