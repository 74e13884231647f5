/*
 * Builds whole-file reading, comparing and replacing from the primitives of IFileSystem. Both
 * readers share one chunk loop, which opens and closes the file and lets a callback stop it early.
 * Replacing writes a temporary file in the target's folder and renames it over the target as the
 * last step.
 */
#include "core/io/FileSystem.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace orvo {
namespace {

// Keeps the slash, so a file name can be appended directly: "a/b.txt" gives "a/", and "b.txt"
// gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

namespace {

// Opens `path`, calls `opened`, then hands the content to `take` chunk by chunk until the end,
// a read error or `take` returning false. Returns 0 or the errno of the failing call.
template <class Opened, class Take>
int ReadInChunks(IFileSystem& fs, const std::string& path, Opened opened, Take take) {
    int fd = -1;
    if (int err = fs.OpenFile(path, kOpenRead, 0, fd)) return err;
    // Runs only once the file is open, so a failed open costs no further call.
    opened();
    char buffer[64 * 1024];
    int err = 0;
    for (;;) {
        std::size_t got = 0;
        if ((err = fs.Read(fd, buffer, sizeof buffer, got)) != 0 || got == 0) break;
        if (!take(std::string_view(buffer, got))) break;
    }
    const int closeErr = fs.Close(fd);
    return err ? err : closeErr;
}

}  // namespace

int ReadWholeFile(IFileSystem& fs, const std::string& path, std::string& out) {
    out.clear();
    const auto reserve = [&] {
        FileStat st;
        // The size is only a hint for the allocation; the loop reads to the end whatever it says.
        if (fs.Stat(path, st) == 0 && st.size > 0) out.reserve(static_cast<std::size_t>(st.size));
    };
    const int err = ReadInChunks(fs, path, reserve, [&](std::string_view chunk) {
        out.append(chunk);
        return true;
    });
    // A caller does not get half a file after an error.
    if (err) out.clear();
    return err;
}

bool FileHoldsExactly(IFileSystem& fs, const std::string& path, std::string_view bytes) {
    std::size_t at = 0;
    bool same = true;
    const int err = ReadInChunks(
        fs, path, [] {},
        [&](std::string_view chunk) {
            // `at` cannot pass bytes.size(), because the first mismatch ends the loop, so the
            // subtraction does not wrap. With 5 bytes expected and a chunk of 8, 8 <= 5 fails and
            // reading stops.
            same = chunk.size() <= bytes.size() - at && bytes.substr(at, chunk.size()) == chunk;
            at += chunk.size();
            return same;
        });
    // The last test catches a file that is only a beginning of `bytes`.
    return err == 0 && same && at == bytes.size();
}

int WriteFileAtomically(IFileSystem& fs, const std::string& path, const std::string& data,
                        mode_t newMode) {
    static std::atomic<unsigned> counter{0};
    mode_t mode = newMode;
    FileStat st;
    if (fs.Stat(path, st) == 0) mode = st.mode;

    // A unique temporary name in the same folder, so the final rename stays on one device.
    int fd = -1;
    std::string temp;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp = FolderOf(path) + ".orvo-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++) + ".tmp";
        err =
            fs.OpenFile(temp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600, fd);
    }
    if (err) return err;

    err = fs.Write(fd, data.data(), data.size());
    // Flushed before the rename, so the old content is not given up for data that may not have
    // reached the disk.
    if (!err) err = fs.Sync(fd);
    const int closeErr = fs.Close(fd);
    if (!err) err = closeErr;
    if (!err) err = fs.ChangeMode(temp, mode);
    if (!err) err = fs.Rename(temp, path);
    if (err) fs.Unlink(temp);
    return err;
}

}  // namespace orvo
