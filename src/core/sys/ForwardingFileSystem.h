// A file system that passes every call on to another: the base of the wrappers (a journal, a
// dry run's overlay, the tests' fault injection), so each overrides only what it changes.
#pragma once

#include "core/sys/FileSystem.h"

namespace orvo {

// Holds no state besides the reference, so status codes and out parameters reach the caller just
// as the wrapped object left them. An override here is seen by callers of the wrapper alone: calls
// that the wrapped object makes on itself do not come back through it.
class CForwardingFileSystem : public IFileSystem {
public:
    // `inner` is borrowed and must outlive this object.
    explicit CForwardingFileSystem(IFileSystem& inner) : inner_(inner) {}

    int Stat(const std::string& path, FileStat& out) override { return inner_.Stat(path, out); }
    int Lstat(const std::string& path, FileStat& out) override { return inner_.Lstat(path, out); }
    // The descriptor in `fd` is the wrapped object's own number. Read, Write, Sync,
    // SyncFileSystemOf, SpaceOf and Close hand it back unchanged, so a wrapper that gives out
    // numbers of its own here has to override those six as well.
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override {
        return inner_.OpenFile(path, flags, mode, fd);
    }
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
        return inner_.Read(fd, buffer, size, got);
    }
    int Write(int fd, const void* data, std::size_t size) override {
        return inner_.Write(fd, data, size);
    }
    int Sync(int fd) override { return inner_.Sync(fd); }
    int SyncFileSystemOf(int fd) override { return inner_.SyncFileSystemOf(fd); }
    int SpaceOf(int fd, FileSystemSpace& out) override { return inner_.SpaceOf(fd, out); }
    int Close(int fd) override { return inner_.Close(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        return inner_.Rename(from, to);
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        return inner_.RenameNoReplace(from, to);
    }
    int Unlink(const std::string& path) override { return inner_.Unlink(path); }
    int MakeFolder(const std::string& path, mode_t mode) override {
        return inner_.MakeFolder(path, mode);
    }
    int RemoveFolder(const std::string& path) override { return inner_.RemoveFolder(path); }
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override {
        return inner_.ListFolder(path, out);
    }
    int ChangeMode(const std::string& path, mode_t mode) override {
        return inner_.ChangeMode(path, mode);
    }
    int SetModifiedTime(const std::string& path, const timespec& time) override {
        return inner_.SetModifiedTime(path, time);
    }
    // Both ends of a run are passed on, so nested runs stay balanced below. An override that
    // swallows one EndRun would leave a CMediumFileSystem underneath still holding its folders
    // open.
    void BeginRun() override { inner_.BeginRun(); }
    void EndRun() override { inner_.EndRun(); }
    void AnnounceCopy(const std::string& from, const std::string& copy) override {
        inner_.AnnounceCopy(from, copy);
    }
    int SetMediumRoot(const std::string& folder) override { return inner_.SetMediumRoot(folder); }

protected:
    // Const, yet it gives a mutable reference: a const wrapper does not make the wrapped object
    // const.
    IFileSystem& inner() const { return inner_; }

private:
    IFileSystem& inner_;
};

}  // namespace orvo
