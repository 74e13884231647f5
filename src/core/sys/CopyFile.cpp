#include "core/sys/CopyFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "core/sys/AtomicReplace.h"
#include "core/sys/FileModes.h"

namespace orvo {
namespace {

// Copies until the end of `in`. `expected`: the size the source had; the buffer is no larger
// than it needs to be for a small file (one read and the end), but a file that grew meanwhile
// is still copied whole.
int CopyData(IFileSystem& fs, int in, int out, std::int64_t expected) {
    constexpr std::size_t kMinSize = 4 * 1024, kMaxSize = 256 * 1024;
    const std::size_t size = expected < 0 || static_cast<std::uint64_t>(expected) >= kMaxSize
                                 ? kMaxSize
                                 : std::max(kMinSize, static_cast<std::size_t>(expected) + 1);
    // Left uninitialised: zeroing it would touch every page even for a file of a few bytes.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        std::size_t got = 0;
        if (int err = fs.Read(in, buffer.get(), size, got)) return err;
        if (got == 0) return 0;
        if (int err = fs.Write(out, buffer.get(), got)) return err;
    }
}

}  // namespace

int CopyFileReplacing(IFileSystem& fs, const std::string& from, const std::string& to,
                      std::optional<mode_t> mode) {
    FileStat source;
    if (int err = fs.Stat(from, source)) return err;
    if (source.type == FileType::Folder) return EISDIR;
    if (source.type != FileType::File) return EINVAL;

    int in = -1;
    if (int err = fs.OpenFile(from, kOpenRead, 0, in)) return err;
    CAtomicReplace replace(fs, to, "copy");
    int err = replace.Create(0600);
    if (!err) {
        fs.AnnounceCopy(from, replace.temporaryPath());
        err = CopyData(fs, in, replace.fd(), source.size);
    }
    if (!err) err = replace.Flush();
    fs.Close(in);
    if (err) return err;

    const std::string& temp = replace.temporaryPath();
    // File systems without Unix modes or times (FAT media) refuse to set them; the copy is
    // still good.
    const int modeErr = fs.ChangeMode(temp, mode ? *mode : NewFileMode(source.mode));
    if (modeErr && !IsNotKeptByFileSystem(modeErr)) return modeErr;
    const int timeErr = fs.SetModifiedTime(temp, source.modified);
    if (timeErr && !IsNotKeptByFileSystem(timeErr)) return timeErr;
    return replace.Commit();
}

}  // namespace orvo
