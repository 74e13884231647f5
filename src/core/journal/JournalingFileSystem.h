// A file system whose changes to a medium go through a journal (CJournal): every change is
// recorded before it is made, and a file that would be replaced or deleted is moved into the
// journal instead, so the journal can put the medium back as it was.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "core/journal/Journal.h"
#include "core/sys/ForwardingFileSystem.h"

namespace orvo {

class CJournalingFileSystem final : public CForwardingFileSystem {
public:
    // Both are borrowed and must outlive this object.
    CJournalingFileSystem(IFileSystem& inner, CJournal& journal)
        : CForwardingFileSystem(inner), journal_(journal) {}

    // Creating a file of the medium is recorded. An existing file of the medium is never
    // written in place (EPERM): it is replaced by a rename.
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override;
    // What is written to a file it created is noted for the journal (CJournal::NoteWritten).
    int Write(int fd, const void* data, std::size_t size) override;
    // A file it created is flushed before it takes a name of the medium, so that its undo can
    // tell it from another file put there after a power cut. Others need no flush of their own:
    // the journal's commit flushes the whole file system before it marks the changes done.
    int Sync(int fd) override;
    int Close(int fd) override;
    // A file at `to` is kept in the journal first. A rename between the medium and a place
    // outside it cannot be undone and is refused (EXDEV).
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    // A file of the medium is moved into the journal instead.
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, mode_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int ChangeMode(const std::string& path, mode_t mode) override;
    int SetModifiedTime(const std::string& path, const timespec& time) override;

private:
    // 0 when the rename can be journaled (or needs no journal); EXDEV when it crosses the
    // medium's edge.
    int CheckRename(std::string_view from, std::string_view to) const;

    CJournal& journal_;
    std::mutex mutex_;
    std::unordered_map<int, std::string> created_;  // open files it created, by descriptor
};

}  // namespace orvo
