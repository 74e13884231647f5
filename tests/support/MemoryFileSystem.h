// An in-memory file system behind the IFileSystem seam, so a fuzz run or a crash test touches
// no disk. Its calls may come from several threads.
//
// Paths are absolute ("/m/SURVEY/SURVEY.XML"); "." and ".." components and repeated "/" are
// resolved lexically. There are no permissions: every file and folder is writable. An open
// file keeps its content alive across rename and unlink, as on POSIX.
//
// Symbolic links behave as on POSIX: Stat, OpenFile, ListFolder, ChangeMode and
// SetModifiedTime follow them (at most kMaxLinkHops, then ELOOP), Lstat reports a link as
// FileType::Link, OpenFile with kOpenNoFollow on a link fails with ELOOP, and the name
// operations (rename, unlink, folders) act on the link itself. A relative target is taken
// from the link's folder.
//
// Once SetMediumRoot names a folder, paths lexically at or below it are confined as
// CMediumFileSystem confines them: no link below the root is followed (Stat, OpenFile and
// ListFolder give ELOOP, mode changes EOPNOTSUPP), and a rename between the medium and a place
// outside it gives EXDEV. Paths outside the root still follow links.
//
// Power cuts, modelled as journaling file systems fail: from StartTracking on it knows what is
// durable: a file's bytes as of its last Sync; the changes of entries (each call's whole, in
// the order made) up to the last change of a folder that was flushed; everything after
// SyncFileSystemOf. CutPowerAt makes a chosen call and every later one fail with EIO (the
// machine is gone); PowerCut then leaves what the disk could hold afterwards: the durable
// state, the entry changes not yet durable up to one drawn at random, and each file's bytes
// that were not durable kept, lost or cut short, file by file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo::test {

class MemoryFileSystem final : public IFileSystem {
public:
    static constexpr int kMaxLinkHops = 40;

    MemoryFileSystem();

    // Test set-up, never following links: creates the folder and its missing parents / a file
    // with `bytes` / a symbolic link to `target`, replacing whatever is at `path` (below it
    // too); RemoveTree removes `path` and everything below it.
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, std::string bytes);
    void AddLink(const std::string& path, std::string target);
    void RemoveTree(const std::string& path);
    // The content of the file at `path` (no link followed); false when there is none.
    bool Get(const std::string& path, std::string& out) const;
    // Every path that exists (folders end in "/", links are "path -> target"), sorted.
    std::vector<std::string> Listing() const;
    // Every path with what it holds: "F" and the bytes of a file, "D" for a folder, "L" and
    // the target of a link; for checking byte for byte what a run left.
    std::map<std::string, std::string> Tree() const;
    // True when a component of `path` (the last one included) is a link; no link followed.
    bool PassesLink(const std::string& path) const;
    std::size_t openCount() const { return open_.size(); }
    // Makes the n-th call through the seam from now (1 = the next) fail with `error`, as a
    // full disk or a pulled medium would; 0 fails none.
    void FailCall(long n, int error) {
        failAt_ = n > 0 ? calls_ + n : 0;
        failError_ = error;
    }
    bool failed() const { return failed_; }

    void StartTracking();
    // The n-th call from now (1 = the next) is the first to fail with EIO, and all after it.
    void CutPowerAt(long n) {
        std::lock_guard lock(mutex_);
        cutAt_ = n > 0 ? calls_ + n : 0;
    }
    bool powerCut() const {
        std::lock_guard lock(mutex_);
        return dead_;
    }
    long calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Replaces the content with what survives the cut (`seed` 0: only what was durable; else
    // each change that was not kept or lost as the seed draws), and works again, tracking on.
    void PowerCut(std::uint32_t seed);

    int Stat(const std::string& path, FileStat& out) override;
    int Lstat(const std::string& path, FileStat& out) override;
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override;
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override;
    int Write(int fd, const void* data, std::size_t size) override;
    int Sync(int fd) override;
    int SyncFileSystemOf(int fd) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, mode_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override;
    int ChangeMode(const std::string& path, mode_t mode) override;
    int SetModifiedTime(const std::string& path, const timespec& time) override;
    int SetMediumRoot(const std::string& folder) override;

private:
    enum class Kind { File, Folder, Link };
    struct Node {
        Kind kind = Kind::Folder;
        std::shared_ptr<std::string> data;  // a file's bytes
        std::string target;                 // a link's target
        mode_t mode = 0755;
        timespec modified{};
        std::uint64_t inode = 0;
    };
    struct Handle {
        std::shared_ptr<std::string> data;  // null for a folder
        std::size_t pos = 0;
        bool read = false;
        bool write = false;
        std::uint64_t inode = 0;
        std::string path;  // normalised, as opened
    };
    // A change of one entry since tracking began that is not durable yet: `path` comes to hold
    // `node`, or (not `present`) goes.
    struct Effect {
        std::string path;
        bool present = false;
        Node node;
        std::uint64_t group = 0;  // the call that made it
    };
    // Where a path leads: the normalised path of its entry (which may not exist; its parent
    // folder then does), or an error on the way.
    struct Found {
        int err = 0;
        std::string real;
        Node* node = nullptr;
        bool lastWasLink = false;  // the last component was a link that was followed
    };
    static Found Failure(int err) {
        Found found;
        found.err = err;
        return found;
    }

    // The normalised form of `path`, or "" when it is not absolute.
    static std::string Normal(const std::string& path);
    static std::string ParentOf(const std::string& normal);
    // True when the normalised `normal` is the medium root or below it.
    bool Confined(const std::string& normal) const;
    // Resolves `path`, following a link in the last component only when `followLast` (or the
    // path ends in "/").
    Found Resolve(const std::string& path, bool followLast);
    // Walks the components of `normal` from the root, following links where allowed.
    Found Walk(std::string normal, bool followLast, bool trailingSlash);
    Node MakeNode(Kind kind, mode_t mode);
    bool HasChildren(const std::string& normal) const;
    static void Fill(const Node& node, FileStat& out);
    // Counts the call; the injected error when it is the one to fail, else 0.
    int Fault();
    // Notes a change of an entry while tracking.
    // `sameCall`: part of the change noted just before (one call, one change of the disk).
    void Changed(const std::string& path, const Node* node, bool sameCall = false);
    // Applies the effect to `tree`; false when it cannot be yet (no folder to hold the entry, a
    // folder to remove that still has entries).
    static bool Apply(std::map<std::string, Node>& tree, const Effect& effect);

    std::map<std::string, Node> nodes_;  // normalised path -> node; "/" is the root
    std::map<int, Handle> open_;
    std::string root_;  // the medium root, normalised; "" for none
    int nextFd_ = 3;
    std::uint64_t nextInode_ = std::uint64_t{1} << 40;  // far from the overlay's numbers
    long calls_ = 0;
    long failAt_ = 0;
    int failError_ = 0;
    bool failed_ = false;

    mutable std::recursive_mutex mutex_;
    bool tracking_ = false;
    long cutAt_ = 0;
    bool dead_ = false;
    std::map<std::string, Node> durable_;          // entries as the disk holds them
    std::map<std::uint64_t, std::string> synced_;  // a file's durable bytes, by inode
    std::vector<Effect> pending_;                  // entry changes not yet durable, in order
    std::uint64_t groups_ = 0;
};

}  // namespace orvo::test
