// The single-instance guard: one copy of the window per user.
//
// The lock is flock(LOCK_EX) on a lock file in the user's own folder (PrepareUserFolder),
// which no other user can create or write, so nobody else can take it. The system releases
// it when the process ends in any way (also SIGKILL), so a crashed copy never blocks the next
// one. The file is opened without following links and without blocking, mode 0600.
#pragma once

#include <string>

#include "core/sys/FileSystem.h"

namespace orvo {

// The lock file in the user folder `userFolder` (ending in "/").
std::string LockPathIn(const std::string& userFolder);

class MultiRunCheck {
public:
    explicit MultiRunCheck(const std::string& lockPath, IFileSystem& fs = RealFileSystem());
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
