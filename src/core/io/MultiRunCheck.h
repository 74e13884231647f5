// The single-instance guard: one copy of the tool per machine, for all users.
//
// The lock is flock(LOCK_EX) on a lock file in the system temp folder, which the system
// releases when the process ends in any way (also SIGKILL), so a crashed copy never blocks
// the next one. The file is opened without following links and made readable by everyone so
// that copies of other users share it.
#pragma once

#include <string>

#include "core/io/FileSystem.h"

namespace orvo {

// "/tmp/OrvoImageConverter.lock" (the machine's temp folder, not TMPDIR, which is per user).
std::string DefaultLockPath();

class MultiRunCheck {
public:
    // Performs the check. `lockPath` other than the default is for tests.
    explicit MultiRunCheck(const std::string& lockPath = DefaultLockPath(),
                           IFileSystem& fs = RealFileSystem());
    // Releases the lock (closes `mutex`) when held.
    virtual ~MultiRunCheck();
    MultiRunCheck(const MultiRunCheck&) = delete;
    MultiRunCheck& operator=(const MultiRunCheck&) = delete;

    int mutex = -1;                // descriptor of the held lock file, or -1
    bool isFirstInstance = false;  // true when this process holds the lock
    bool isMutexCreated = false;   // true when the lock file could be opened and tried

private:
    IFileSystem& fs_;
};

}  // namespace orvo
