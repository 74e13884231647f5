#include "core/operations/BuiltInDtd.h"

#include <ctime>

#include "core/fileops/FileOps.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/sys/AtomicReplace.h"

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

BuiltInDtdResult WriteBuiltInDtd(CFileOps& ops, const std::string& path) {
    IFileSystem& fs = ops.fs();
    const std::string_view image = BuiltInDtdImage();
    if (image.empty()) return BuiltInDtdResult::NoImage;

    CAtomicReplace replace(fs, path, "dtd");
    if (replace.Create(0644)) return BuiltInDtdResult::NotCreated;
    if (fs.Write(replace.fd(), image.data(), image.size()) || replace.Flush()) {
        return BuiltInDtdResult::NotWritten;
    }
    // The content is what matters: a file system that keeps no such time does not fail the
    // write.
    fs.SetModifiedTime(replace.temporaryPath(), PublishedWriteTime());

    // Where the rename cannot replace the old file, the old file is deleted first.
    if (replace.Commit() == 0) return BuiltInDtdResult::Written;
    if (!ops.DeleteFileWithRetry(path)) return BuiltInDtdResult::OldFileNotDeleted;
    if (replace.CommitNoReplace() != 0) return BuiltInDtdResult::NotCreated;
    return BuiltInDtdResult::Written;
}

}  // namespace orvo
