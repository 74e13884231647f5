// WriteBuiltInDtd (declared in TextReplacement.h): the built-in image written over a DTD file.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "core/base/PathOps.h"
#include "core/io/FileOps.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/operations/TextReplacement.h"

namespace orvo {
namespace {

// 2016-10-21 19:48:50 local time, the last-write time of the published file.
timespec PublishedWriteTime() {
    std::tm local{};
    local.tm_year = 2016 - 1900;
    local.tm_mon = 10 - 1;
    local.tm_mday = 21;
    local.tm_hour = 19;
    local.tm_min = 48;
    local.tm_sec = 50;
    local.tm_isdst = -1;
    return timespec{std::mktime(&local), 0};
}

}  // namespace

bool WriteBuiltInDtd(CFileOps& ops, const std::string& path, int& errorCode) {
    IFileSystem& fs = ops.fs();
    const std::string_view image = BuiltInDtdImage();
    if (image.empty()) {
        errorCode = -2;
        return false;
    }

    // The image goes to a new file beside the old one and is renamed over it, so the DTD is
    // the old file or the whole image at every moment, even if the process dies.
    static std::atomic<unsigned> counter{0};
    const std::string temp = SplitFolder(path) + ".orvo-dtd-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + ".tmp";
    int fd = -1;
    if (fs.OpenFile(temp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0644, fd)) {
        errorCode = -4;
        return false;
    }
    bool written = fs.Write(fd, image.data(), image.size()) == 0;
    written = written && fs.Sync(fd) == 0;
    // close(2) may be the first to report a failed write.
    written = fs.Close(fd) == 0 && written;
    if (!written) {
        fs.Unlink(temp);
        errorCode = -5;
        return false;
    }
    // The content is what matters: a file system that keeps no such time does not fail the
    // write.
    fs.SetModifiedTime(temp, PublishedWriteTime());

    // rename(2) replaces a file or a link (never what a link points to). Where it cannot,
    // the old file is deleted first, with the delete's Retry/Cancel message.
    if (fs.Rename(temp, path) == 0) return true;
    if (!ops.DeleteFileWithRetry(path)) {
        fs.Unlink(temp);
        errorCode = -1;
        return false;
    }
    if (fs.RenameNoReplace(temp, path) != 0) {
        fs.Unlink(temp);
        errorCode = -4;
        return false;
    }
    return true;
}

}  // namespace orvo
