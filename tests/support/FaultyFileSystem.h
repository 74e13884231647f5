// A file system for tests: forwards to the real one, counts every call and fails chosen
// calls with a chosen errno, so retry loops, "first failure stops" and crash points can be
// tested without a broken disk. Thread-safe: the counting, the faults and the hooks are
// serialised (the calls themselves are not).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo::test {

enum class FsOp {
    Stat,
    Lstat,
    OpenFile,
    Read,
    Write,
    Sync,
    SyncFileSystemOf,
    SpaceOf,
    Close,
    Rename,
    RenameNoReplace,
    Unlink,
    MakeFolder,
    RemoveFolder,
    ListFolder,
    ChangeMode,
    SetModifiedTime,
    Count  // the number of operations above
};

class FaultyFileSystem final : public IFileSystem {
public:
    struct Fault {
        FsOp op;
        int error;
        std::string pathContains;  // empty: any path (fd operations have no path)
        int skip = 0;              // let this many matching calls succeed first
        int times = 1;             // then fail this many (-1: for ever)
    };

    explicit FaultyFileSystem(IFileSystem& inner = RealFileSystem()) : inner_(inner) {}

    // Makes matching calls fail. Returns *this for chaining.
    FaultyFileSystem& Fail(FsOp op, int error, std::string pathContains = {}, int skip = 0,
                           int times = 1);
    void ClearFaults();

    // When set, SpaceOf answers this instead of the real file system: a full or
    // short-named file system without one.
    std::optional<FileSystemSpace> space;

    // Called before every operation with its running number (from 1); for crash tests.
    std::function<void(long, FsOp, const std::string&)> beforeEach;

    // Calls that change data: OpenFile with kOpenWrite, Write, Sync, Close of a descriptor
    // opened for writing, Rename and RenameNoReplace. Each is numbered from 1 and, when
    // failWrite is set, fails with the errno it returns for that number (0: go ahead).
    // `path` is the call's path ("from\nto" for renames; empty for descriptor calls).
    std::function<int(long, FsOp, const std::string&)> failWrite;
    long writes() const { return writes_; }
    long calls() const { return calls_; }
    // Calls of one kind made so far.
    long CallsOf(FsOp op) const { return perOp_[static_cast<int>(op)]; }

    int Stat(const std::string& path, FileStat& out) override;
    int Lstat(const std::string& path, FileStat& out) override;
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override;
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override;
    int Write(int fd, const void* data, std::size_t size) override;
    int Sync(int fd) override;
    int SyncFileSystemOf(int fd) override;
    int SpaceOf(int fd, FileSystemSpace& out) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, mode_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override;
    int ChangeMode(const std::string& path, mode_t mode) override;
    int SetModifiedTime(const std::string& path, const timespec& time) override;
    void BeginRun() override { inner_.BeginRun(); }
    void EndRun() override { inner_.EndRun(); }
    int SetMediumRoot(const std::string& folder) override { return inner_.SetMediumRoot(folder); }

private:
    // Counts the call and returns the injected errno, or 0 to go ahead.
    int Check(FsOp op, const std::string& path);
    // Check for a call that changes data.
    int CheckWrite(FsOp op, const std::string& path);

    IFileSystem& inner_;
    std::recursive_mutex mutex_;  // a hook may call this file system again
    std::vector<Fault> faults_;
    long calls_ = 0;
    long perOp_[static_cast<int>(FsOp::Count)] = {};
    long writes_ = 0;
    std::set<int> writeFds_;
};

}  // namespace orvo::test
