/*
 * Whole-file reads and an atomic write on top of IFileSystem. The readers share one chunk loop and
 * differ in the callback that takes each chunk and may end the reading early; they work out
 * afterwards from their own state why it stopped.
 */
#include "core/sys/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "core/sys/AtomicReplace.h"
#include "core/sys/FileModes.h"

namespace orvo {
namespace {

// Opens `path`, calls `opened`, then hands the content to `take` chunk by chunk until the end,
// a read error or `take` returning false. Returns 0 or the errno of the failing call.
template <class Opened, class Take>
int ReadInChunks(IFileSystem& fs, const std::string& path, Opened opened, Take take) {
    int fd = -1;
    if (int err = fs.OpenFile(path, kOpenRead, 0, fd)) return err;
    // Runs only once the open has succeeded and before the first read, so callers can size their
    // buffer without a stat for a file that cannot be opened.
    opened();
    char buffer[64 * 1024];
    int err = 0;
    for (;;) {
        std::size_t got = 0;
        if ((err = fs.Read(fd, buffer, sizeof buffer, got)) != 0 || got == 0) break;
        // Stopping here leaves err at 0: an early end is not a failure, and the caller must
        // remember its own reason.
        if (!take(std::string_view(buffer, got))) break;
    }
    const int closeErr = fs.Close(fd);
    return err ? err : closeErr;
}

}  // namespace

int WithOpenFolder(IFileSystem& fs, const std::string& path,
                   const std::function<int(int fd)>& use) {
    int fd = -1;
    if (int err = fs.OpenFile(path, kOpenRead, 0, fd)) return err;
    const int err = use(fd);
    const int closeErr = fs.Close(fd);
    return err ? err : closeErr;
}

int ReadWholeFile(IFileSystem& fs, const std::string& path, std::string& out) {
    out.clear();
    const auto reserve = [&] {
        FileStat st;
        // The size is only a hint for the allocation; the content still runs to the end of the
        // file, even if it grew since.
        if (fs.Stat(path, st) == 0 && st.size > 0) out.reserve(static_cast<std::size_t>(st.size));
    };
    const int err = ReadInChunks(fs, path, reserve, [&](std::string_view chunk) {
        out.append(chunk);
        return true;
    });
    if (err) out.clear();
    return err;
}

int ReadFileUpTo(IFileSystem& fs, const std::string& path, std::size_t limit, std::string& out) {
    out.clear();
    bool tooLarge = false;
    const auto sized = [&] {
        FileStat st;
        if (fs.Stat(path, st) != 0 || st.size <= 0) return;
        if (static_cast<std::uint64_t>(st.size) > limit)
            tooLarge = true;
        else
            out.reserve(static_cast<std::size_t>(st.size));
    };
    const int err = ReadInChunks(fs, path, sized, [&](std::string_view chunk) {
        // Appended chunks never exceed the room left, so the subtraction cannot wrap. With a limit
        // of 100000, a first chunk of 65536 leaves 34464, and a following chunk of 40000 is
        // refused. A file of exactly `limit` bytes passes.
        if (tooLarge || chunk.size() > limit - out.size()) {
            tooLarge = true;
            return false;
        }
        out.append(chunk);
        return true;
    });
    if (err || tooLarge) out.clear();
    return err ? err : tooLarge ? EFBIG : 0;
}

int ReadFileHead(IFileSystem& fs, const std::string& path, std::string& out) {
    out.clear();
    const int err = ReadInChunks(
        fs, path, [] {},
        [&](std::string_view chunk) {
            out.assign(chunk);
            return false;
        });
    if (err) out.clear();
    return err;
}

bool FileHoldsExactly(IFileSystem& fs, const std::string& path, std::string_view bytes) {
    std::size_t at = 0;
    bool same = true;
    const int err = ReadInChunks(
        fs, path, [] {},
        [&](std::string_view chunk) {
            // A mismatch ends the reading, so `at` is within `bytes` whenever this runs; the
            // length test comes first.
            same = chunk.size() <= bytes.size() - at && bytes.substr(at, chunk.size()) == chunk;
            at += chunk.size();
            return same;
        });
    // The last test rejects a file that is only a beginning of `bytes`, such as "ab" against
    // "abc".
    return err == 0 && same && at == bytes.size();
}

int WriteFileAtomically(IFileSystem& fs, const std::string& path, const std::string& data,
                        mode_t newMode) {
    mode_t mode = NewFileMode(newMode);
    FileStat st;
    if (fs.Stat(path, st) == 0) mode = ReplacedFileMode(st.mode);

    CAtomicReplace replace(fs, path);
    // Private to the owner while it is being filled; the final bits are set just before the
    // rename. On an early return the destructor of `replace` removes the temporary file.
    if (int err = replace.Create(0600)) return err;
    if (int err = fs.Write(replace.fd(), data.data(), data.size())) return err;
    if (int err = replace.Flush()) return err;
    if (int err = fs.ChangeMode(replace.temporaryPath(), mode); err && !IsNotKeptByFileSystem(err))
        return err;
    return replace.Commit();
}

}  // namespace orvo
