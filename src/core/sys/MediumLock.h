// One conversion per medium at a time: an exclusive lock on the medium's root folder, held
// by the process from loading the medium for a conversion until the end of it. The system
// releases it when the process ends, however it ends.
#pragma once

#include <string>

namespace orvo {

class CMediumLock {
public:
    CMediumLock() = default;
    ~CMediumLock() { Unlock(); }
    CMediumLock(const CMediumLock&) = delete;
    CMediumLock& operator=(const CMediumLock&) = delete;

    // Takes the lock of `folder` without waiting. 0, EWOULDBLOCK when another process (or
    // another lock of this one) holds it, or the errno of opening the folder.
    int Lock(const std::string& folder);
    void Unlock();
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace orvo
