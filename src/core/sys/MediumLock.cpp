#include "core/sys/MediumLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace orvo {

int CMediumLock::Lock(const std::string& folder) {
    Unlock();
    // The folder the user names may be reached through links; the lock is on what it is.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EAGAIN ? EWOULDBLOCK : errno;
        ::close(fd);
        return err;
    }
    fd_ = fd;
    return 0;
}

void CMediumLock::Unlock() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace orvo
