// Replacing a file atomically: the new content is written to a temporary file beside the
// target, flushed to disk and renamed over the target, so the target holds the old content or
// the whole new content at every moment, even if the process dies.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/sys/FileSystem.h"

namespace orvo {

// One replacement in progress. The temporary file is removed again unless it was put in
// place, so a failure at any step leaves the target as it was and nothing beside it.
class CAtomicReplace {
public:
    // `tag` marks the temporary file's name: "<folder>.orvo-<tag>-<pid>-<n>.tmp", or
    // "<folder>.orvo-<pid>-<n>.tmp" without a tag.
    CAtomicReplace(IFileSystem& fs, std::string target, std::string_view tag = {});
    ~CAtomicReplace();
    CAtomicReplace(const CAtomicReplace&) = delete;
    CAtomicReplace& operator=(const CAtomicReplace&) = delete;

    // Creates the temporary file exclusively and not through a link, with `mode`; a name that
    // is taken is retried with the next number. Returns 0 or the errno.
    int Create(mode_t mode);
    // The open temporary file, after Create.
    int fd() const { return fd_; }
    const std::string& temporaryPath() const { return temp_; }
    const std::string& target() const { return target_; }

    // Syncs and closes the temporary file. A failed close counts: it may be the first to
    // report a failed write.
    int Flush();
    // Renames the flushed file over the target (rename(2): replaces a file or a link there,
    // never what a link points to).
    int Commit();
    // Renames the flushed file to the target only where nothing is there (EEXIST otherwise).
    int CommitNoReplace();

private:
    int Finish(int err);

    IFileSystem& fs_;
    std::string target_;
    std::string prefix_;
    std::string temp_;
    int fd_ = -1;
    bool inPlace_ = false;
};

}  // namespace orvo
