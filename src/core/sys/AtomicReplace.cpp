/*
 * Carries one replacement through Create, writes to fd(), Flush and then one of the commits; the
 * destructor cleans up according to how far that got.
 */
#include "core/sys/AtomicReplace.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/base/PathOps.h"

namespace orvo {

CAtomicReplace::CAtomicReplace(IFileSystem& fs, std::string target, std::string_view tag)
    : fs_(fs), target_(std::move(target)) {
    // The same folder as the target, so the final rename stays on one device.
    prefix_ = SplitFolder(target_) + ".orvo-";
    if (!tag.empty()) prefix_.append(tag).push_back('-');
    prefix_ += std::to_string(::getpid()) + "-";
}

CAtomicReplace::~CAtomicReplace() {
    if (fd_ >= 0) fs_.Close(fd_);
    if (!temp_.empty() && !inPlace_) fs_.Unlink(temp_);
}

int CAtomicReplace::Create(mode_t mode) {
    // Shared by all instances in the process, so two replacements in one folder get different
    // numbers; the pid in the prefix separates processes.
    static std::atomic<unsigned> counter{0};
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp_ = prefix_ + std::to_string(counter++) + ".tmp";
        err = fs_.OpenFile(temp_, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, mode,
                           fd_);
    }
    if (err) {
        fd_ = -1;
        // After a failed open the name may belong to another file, and an empty temp_ keeps the
        // destructor from unlinking it.
        temp_.clear();
    }
    return err;
}

int CAtomicReplace::Flush() {
    int err = fs_.Sync(fd_);
    const int closeErr = fs_.Close(fd_);
    // Cleared even if the close failed, so the destructor does not close the number again.
    fd_ = -1;
    return err ? err : closeErr;
}

int CAtomicReplace::Commit() {
    return Finish(fs_.Rename(temp_, target_));
}

int CAtomicReplace::CommitNoReplace() {
    return Finish(fs_.RenameNoReplace(temp_, target_));
}

int CAtomicReplace::Finish(int err) {
    inPlace_ = err == 0;
    return err;
}

}  // namespace orvo
