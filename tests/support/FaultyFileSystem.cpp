/*
 * Puts a check in front of the file operations of another file system. Check counts the call, runs
 * the hook and looks for a due fault; CheckWrite adds the write numbering and failWrite. An errno
 * from either is returned in place of the forwarded result, otherwise the call goes on to inner_.
 * The lock covers the bookkeeping but not the forwarded call, and writeFds_ carries from OpenFile
 * to Close which descriptors were opened for writing.
 */
#include "FaultyFileSystem.h"

#include <unistd.h>

namespace orvo::test {

// Faults are tried in the order they were added, and the first one due decides. With skip 2 and
// times 1, two matching calls pass, the third fails and the fourth passes again.
FaultyFileSystem& FaultyFileSystem::Fail(FsOp op, int error, std::string pathContains, int skip,
                                         int times) {
    std::lock_guard lock(mutex_);
    faults_.push_back({op, error, std::move(pathContains), skip, times});
    return *this;
}

void FaultyFileSystem::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

int FaultyFileSystem::Check(FsOp op, const std::string& path) {
    std::lock_guard lock(mutex_);
    ++calls_;
    ++perOp_[static_cast<int>(op)];
    // Runs under the lock and before the search, so a fault added by the hook already applies to
    // this call. A hook that calls this file system triggers itself again and has to end that
    // recursion.
    if (beforeEach) beforeEach(calls_, op, path);
    for (auto& f : faults_) {
        // A count of 0 is used up; -1 is never decremented and so never runs out.
        if (f.op != op || f.times == 0) continue;
        // Descriptor calls pass an empty path, so a fault with a path text never matches them.
        if (!f.pathContains.empty() && path.find(f.pathContains) == std::string::npos) continue;
        if (f.skip > 0) {
            --f.skip;
            // The skipped call may still be failed by a later fault in the list.
            continue;
        }
        if (f.times > 0) --f.times;
        return f.error;
    }
    return 0;
}

int FaultyFileSystem::CheckWrite(FsOp op, const std::string& path) {
    std::lock_guard lock(mutex_);
    // Check takes the mutex again, which works because it is recursive. A call failed here gets no
    // write number.
    if (int e = Check(op, path)) return e;
    ++writes_;
    return failWrite ? failWrite(writes_, op, path) : 0;
}

int FaultyFileSystem::Stat(const std::string& path, FileStat& out) {
    // The comma expression resets the result before returning the errno, so no old values remain
    // in it.
    if (int e = Check(FsOp::Stat, path)) return out = FileStat{}, e;
    return inner_.Stat(path, out);
}
int FaultyFileSystem::Lstat(const std::string& path, FileStat& out) {
    if (int e = Check(FsOp::Lstat, path)) return out = FileStat{}, e;
    return inner_.Lstat(path, out);
}
int FaultyFileSystem::OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) {
    const bool writing = flags & kOpenWrite;
    if (int e = writing ? CheckWrite(FsOp::OpenFile, path) : Check(FsOp::OpenFile, path))
        return fd = -1, e;
    const int e = inner_.OpenFile(path, flags, mode, fd);
    if (e == 0 && writing) {
        std::lock_guard lock(mutex_);
        writeFds_.insert(fd);
    }
    return e;
}
int FaultyFileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& got) {
    if (int e = Check(FsOp::Read, {})) return got = 0, e;
    return inner_.Read(fd, buffer, size, got);
}
int FaultyFileSystem::Write(int fd, const void* data, std::size_t size) {
    if (int e = CheckWrite(FsOp::Write, {})) {
        // A full disk often takes part of the data first.
        if (size > 1) inner_.Write(fd, data, size / 2);
        return e;
    }
    return inner_.Write(fd, data, size);
}
int FaultyFileSystem::Sync(int fd) {
    if (int e = CheckWrite(FsOp::Sync, {})) return e;
    return inner_.Sync(fd);
}
int FaultyFileSystem::SyncFileSystemOf(int fd) {
    if (int e = CheckWrite(FsOp::SyncFileSystemOf, {})) return e;
    return inner_.SyncFileSystemOf(fd);
}
int FaultyFileSystem::SpaceOf(int fd, FileSystemSpace& out) {
    if (int e = Check(FsOp::SpaceOf, {})) return e;
    // Looked at after Check, so an injected error wins over the preset space.
    if (space) {
        out = *space;
        return 0;
    }
    return inner_.SpaceOf(fd, out);
}
int FaultyFileSystem::Close(int fd) {
    bool writing = false;
    {
        std::lock_guard lock(mutex_);
        // Removed before the descriptor is closed: the system may hand the same number to another
        // thread's OpenFile right afterwards, and that new entry must stay.
        writing = writeFds_.erase(fd) != 0;
    }
    if (int e = writing ? CheckWrite(FsOp::Close, {}) : Check(FsOp::Close, {})) {
        ::close(fd);  // the descriptor is gone either way, as with close(2)
        return e;
    }
    return inner_.Close(fd);
}
int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    // Joining both names lets a fault's path text match either the source or the target.
    if (int e = CheckWrite(FsOp::Rename, from + "\n" + to)) return e;
    return inner_.Rename(from, to);
}
int FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    if (int e = CheckWrite(FsOp::RenameNoReplace, from + "\n" + to)) return e;
    return inner_.RenameNoReplace(from, to);
}
int FaultyFileSystem::Unlink(const std::string& path) {
    // Goes through Check, like the folder, mode and time changes below, so it gets no write number
    // and failWrite does not see it.
    if (int e = Check(FsOp::Unlink, path)) return e;
    return inner_.Unlink(path);
}
int FaultyFileSystem::MakeFolder(const std::string& path, mode_t mode) {
    if (int e = Check(FsOp::MakeFolder, path)) return e;
    return inner_.MakeFolder(path, mode);
}
int FaultyFileSystem::RemoveFolder(const std::string& path) {
    if (int e = Check(FsOp::RemoveFolder, path)) return e;
    return inner_.RemoveFolder(path);
}
int FaultyFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
    if (int e = Check(FsOp::ListFolder, path)) return out.clear(), e;
    return inner_.ListFolder(path, out);
}
int FaultyFileSystem::ChangeMode(const std::string& path, mode_t mode) {
    if (int e = Check(FsOp::ChangeMode, path)) return e;
    return inner_.ChangeMode(path, mode);
}
int FaultyFileSystem::SetModifiedTime(const std::string& path, const timespec& time) {
    if (int e = Check(FsOp::SetModifiedTime, path)) return e;
    return inner_.SetModifiedTime(path, time);
}

}  // namespace orvo::test
