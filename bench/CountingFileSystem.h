// A file system (the real one unless another is given), counting every call through the seam
// and the entries it listed, so benchmarks can show that the file work grows with the rows,
// not faster.
#pragma once

#include <cstdint>

#include "core/sys/FileSystem.h"

namespace orvo::bench {

// Each counted override raises its counters before forwarding, so a call that fails is counted
// like one that succeeds. Results and output arguments pass through unchanged. The counters are
// plain integers, so calls from several threads at once would be a data race.
class CountingFileSystem final : public IFileSystem {
public:
    // BeginRun, EndRun and SetMediumRoot are forwarded without being counted here.
    std::int64_t calls = 0;          // every call
    // A subset of `calls`: two Stat calls and one Rename give calls 3 and changes 1.
    std::int64_t changes = 0;        // Rename, RenameNoReplace, Unlink
    std::int64_t listedEntries = 0;  // entries returned by ListFolder

    // Keeps only a reference, so `inner` must outlive this object.
    explicit CountingFileSystem(IFileSystem& inner = RealFileSystem()) : real_(inner) {}

    // Called between preparing a session and the measured conversion, so that the file work of
    // loading stays out of the figures.
    void Reset() { calls = changes = listedEntries = 0; }

    int Stat(const std::string& path, FileStat& out) override {
        ++calls;
        return real_.Stat(path, out);
    }
    int Lstat(const std::string& path, FileStat& out) override {
        ++calls;
        return real_.Lstat(path, out);
    }
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override {
        ++calls;
        return real_.OpenFile(path, flags, mode, fd);
    }
    // Counts requests, not bytes: a file read in three pieces adds three.
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
        ++calls;
        return real_.Read(fd, buffer, size, got);
    }
    int Write(int fd, const void* data, std::size_t size) override {
        ++calls;
        return real_.Write(fd, data, size);
    }
    int Sync(int fd) override {
        ++calls;
        return real_.Sync(fd);
    }
    int SyncFileSystemOf(int fd) override {
        ++calls;
        return real_.SyncFileSystemOf(fd);
    }
    int Close(int fd) override {
        ++calls;
        return real_.Close(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
        ++calls, ++changes;
        return real_.Rename(from, to);
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        ++calls, ++changes;
        return real_.RenameNoReplace(from, to);
    }
    int Unlink(const std::string& path) override {
        ++calls, ++changes;
        return real_.Unlink(path);
    }
    int MakeFolder(const std::string& path, mode_t mode) override {
        ++calls;
        return real_.MakeFolder(path, mode);
    }
    int RemoveFolder(const std::string& path) override {
        ++calls;
        return real_.RemoveFolder(path);
    }
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override {
        ++calls;
        const int err = real_.ListFolder(path, out);
        // Taken after the call whatever `err` is, so entries left in `out` by a failed listing
        // count too.
        listedEntries += static_cast<std::int64_t>(out.size());
        return err;
    }
    int ChangeMode(const std::string& path, mode_t mode) override {
        ++calls;
        return real_.ChangeMode(path, mode);
    }
    int SetModifiedTime(const std::string& path, const timespec& time) override {
        ++calls;
        return real_.SetModifiedTime(path, time);
    }
    // The run boundaries and the medium root must reach the inner file system, which would
    // otherwise not learn of them.
    void BeginRun() override { real_.BeginRun(); }
    void EndRun() override { real_.EndRun(); }
    int SetMediumRoot(const std::string& folder) override { return real_.SetMediumRoot(folder); }

private:
    IFileSystem& real_;
};

}  // namespace orvo::bench
