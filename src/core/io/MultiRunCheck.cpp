#include "core/io/MultiRunCheck.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/io/WorkFolder.h"

namespace orvo {
namespace {

// Opens the lock file read-only (flock needs no write access), creating it when missing.
// An existing file is opened without O_CREAT: in a sticky folder such as /tmp the kernel
// refuses O_CREAT on another user's file (protected_regular), which would lock every other
// user out once one copy had run. Returns 0 or an errno.
int OpenLockFile(IFileSystem& fs, const std::string& path, int& fd) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileStat st;
        const int statErr = fs.Lstat(path, st);
        if (statErr == 0) {
            // Anything but a plain file (a FIFO would block the open) is refused.
            if (st.type != FileType::File) return EINVAL;
            const int err = fs.OpenFile(path, kOpenRead | kOpenNoFollow, 0, fd);
            if (err != ENOENT) return err;
            continue;  // removed meanwhile
        }
        if (statErr != ENOENT) return statErr;
        const int err =
            fs.OpenFile(path, kOpenRead | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0666, fd);
        if (err == 0) {
            ::fchmod(fd, 0666);  // despite the umask; failure only affects other users
            return 0;
        }
        if (err != EEXIST) return err;
    }
    return EAGAIN;
}

}  // namespace

std::string DefaultLockPath() {
    return std::string("/tmp/") + kWorkBaseName + ".lock";
}

MultiRunCheck::MultiRunCheck(const std::string& lockPath, IFileSystem& fs) : fs_(fs) {
    int fd = -1;
    if (OpenLockFile(fs_, lockPath, fd) != 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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
