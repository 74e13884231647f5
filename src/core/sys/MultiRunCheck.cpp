#include "core/sys/MultiRunCheck.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/sys/WorkFolder.h"

namespace orvo {

std::string LockPathIn(const std::string& userFolder) {
    return userFolder + kWorkBaseName + ".lock";
}

MultiRunCheck::MultiRunCheck(const std::string& lockPath, IFileSystem& fs) : fs_(fs) {
    int fd = -1;
    // Read access is enough for flock. A link is refused (ELOOP), a FIFO does not block.
    if (fs_.OpenFile(lockPath, kOpenRead | kOpenCreate | kOpenNoFollow | kOpenNonBlock, 0600, fd) !=
        0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        fs_.Close(fd);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        mutex = fd;
        isMutexCreated = true;
        isFirstInstance = true;
        return;
    }
    const int err = errno;
    fs_.Close(fd);
    // Held by another copy; any other failure leaves both flags false.
    isMutexCreated = err == EWOULDBLOCK;
}

MultiRunCheck::~MultiRunCheck() {
    if (mutex >= 0) fs_.Close(mutex);
}

}  // namespace orvo
