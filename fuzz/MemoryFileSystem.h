// An in-memory file system behind the IFileSystem seam, so a fuzz run touches no disk.
//
// Paths are absolute ("/m/SURVEY/SURVEY.XML"); "." and ".." components and repeated "/" are
// resolved lexically. There are no links and no permissions: every file and folder is
// writable. An open file keeps its content alive across rename and unlink, as on POSIX.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/io/FileSystem.h"

namespace orvo::fuzz {

class MemoryFileSystem final : public IFileSystem {
public:
    MemoryFileSystem();

    // Test set-up: creates the folder and its missing parents / a file with `bytes`.
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, std::string bytes);
    // The content of the file at `path`; false when there is none.
    bool Get(const std::string& path, std::string& out) const;
    // Every path that exists (folders end in "/"), sorted; for checking what a run left.
    std::vector<std::string> Listing() const;
    std::size_t openCount() const { return open_.size(); }
    // Makes the n-th call through the seam from now (1 = the next) fail with `error`, as a
    // full disk or a pulled medium would; 0 fails none.
    void FailCall(long n, int error) {
        failAt_ = n > 0 ? calls_ + n : 0;
        failError_ = error;
    }
    bool failed() const { return failed_; }

    int Stat(const std::string& path, FileStat& out) override;
    int Lstat(const std::string& path, FileStat& out) override;
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override;
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override;
    int Write(int fd, const void* data, std::size_t size) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, mode_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override;
    int ChangeMode(const std::string& path, mode_t mode) override;
    int SetModifiedTime(const std::string& path, const timespec& time) override;

private:
    struct Node {
        std::shared_ptr<std::string> data;  // null for a folder
        mode_t mode = 0644;
        timespec modified{};
    };
    struct Handle {
        std::shared_ptr<std::string> data;
        std::size_t pos = 0;
        bool read = false;
        bool write = false;
    };

    // The normalised form of `path`, or "" when it is not absolute.
    static std::string Normal(const std::string& path);
    static std::string ParentOf(const std::string& normal);
    bool IsFolder(const std::string& normal) const;
    int CheckParent(const std::string& normal) const;
    int Fill(const std::string& path, FileStat& out) const;
    // Counts the call; the injected error when it is the one to fail, else 0.
    int Fault();

    std::map<std::string, Node> nodes_;  // normalised path -> node; "/" is the root
    std::map<int, Handle> open_;
    int nextFd_ = 3;
    long calls_ = 0;
    long failAt_ = 0;
    int failError_ = 0;
    bool failed_ = false;
};

}  // namespace orvo::fuzz
