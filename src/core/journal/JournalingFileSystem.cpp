/*
 * Puts a journal step in front of changes to the medium: the record must succeed before the inner
 * file system is asked to act, and a failed record ends the call with its errno. Files this run
 * created have no earlier state to restore, so deleting them or changing their mode or time goes
 * unrecorded. Such a file is followed by descriptor from OpenFile through Write to Close, giving
 * the journal the content that a later rename records.
 */
#include "core/journal/JournalingFileSystem.h"

#include <cerrno>

namespace orvo {
int CJournalingFileSystem::OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) {
    if (journal_.Covers(path) && (flags & (kOpenWrite | kOpenCreate | kOpenTruncate))) {
        FileStat st;
        const int err = inner().Lstat(path, st);
        if (err == 0 && !journal_.WasCreated(path)) {
            fd = -1;
            // An exclusive create gets the EEXIST it would get from a plain open, so callers
            // probing for a free name still work.
            return (flags & kOpenExclusive) ? EEXIST : EPERM;
        }
        if (err == 0 || !IsMissing(err)) return inner().OpenFile(path, flags, mode, fd);
        if (!(flags & kOpenCreate)) return inner().OpenFile(path, flags, mode, fd);
        if (int noteErr = journal_.NoteCreated(path)) {
            fd = -1;
            return noteErr;
        }
        // If this open fails, the record stays behind without a file, and undo finds nothing to
        // remove.
        if (int err = inner().OpenFile(path, flags, mode, fd)) return err;
        std::lock_guard lock(mutex_);
        created_[fd] = path;
        return 0;
    }
    return inner().OpenFile(path, flags, mode, fd);
}

int CJournalingFileSystem::Write(int fd, const void* data, std::size_t size) {
    const int err = inner().Write(fd, data, size);
    // Only bytes of a successful write are noted.
    if (err == 0) {
        std::lock_guard lock(mutex_);
        if (const auto it = created_.find(fd); it != created_.end())
            journal_.NoteWritten(it->second, data, size);
    }
    return err;
}

int CJournalingFileSystem::Sync(int fd) {
    {
        std::lock_guard lock(mutex_);
        if (!created_.count(fd)) return 0;
    }
    return inner().Sync(fd);
}

int CJournalingFileSystem::Close(int fd) {
    {
        std::lock_guard lock(mutex_);
        // Forgotten before the close: once closed, the number may be reused by another thread's
        // OpenFile, whose new entry would then be erased.
        created_.erase(fd);
    }
    return inner().Close(fd);
}

int CJournalingFileSystem::CheckRename(std::string_view from, std::string_view to) const {
    // The journal folder counts as medium here, so work/ to a medium folder gives true and true,
    // hence 0; a path outside to the medium gives false and true, hence EXDEV.
    const bool inFrom = journal_.Covers(from) || journal_.Owns(from);
    const bool inTo = journal_.Covers(to) || journal_.Owns(to);
    return inFrom == inTo ? 0 : EXDEV;
}

int CJournalingFileSystem::Rename(const std::string& from, const std::string& to) {
    if (!journal_.Covers(from) && !journal_.Covers(to))
        return CheckRename(from, to) ? EXDEV : inner().Rename(from, to);
    if (int err = CheckRename(from, to)) return err;
    FileStat source, target;
    // A missing source fails here, before the target has been moved into the journal.
    if (int err = inner().Lstat(from, source)) return err;
    const int targetErr = inner().Lstat(to, target);
    // A folder target is left for the inner rename to judge, and a file of this run is simply
    // replaced.
    const bool keep = targetErr == 0 && target.type != FileType::Folder && journal_.Covers(to) &&
                      !journal_.WasCreated(to);
    if (int err = journal_.KeepAndNoteRenamed(from, to, keep)) return err;
    return inner().Rename(from, to);
}

int CJournalingFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    if (!journal_.Covers(from) && !journal_.Covers(to))
        return CheckRename(from, to) ? EXDEV : inner().RenameNoReplace(from, to);
    if (int err = CheckRename(from, to)) return err;
    // Nothing is kept, because the inner call refuses a taken name.
    if (int err = journal_.NoteRenamed(from, to)) return err;
    return inner().RenameNoReplace(from, to);
}

int CJournalingFileSystem::Unlink(const std::string& path) {
    if (!journal_.Covers(path) || journal_.WasCreated(path)) return inner().Unlink(path);
    // Keep itself moves the file away, so no unlink follows.
    return journal_.Keep(path);
}

int CJournalingFileSystem::MakeFolder(const std::string& path, mode_t mode) {
    if (journal_.Covers(path)) {
        if (int err = journal_.NoteFolderMade(path)) return err;
    }
    return inner().MakeFolder(path, mode);
}

int CJournalingFileSystem::RemoveFolder(const std::string& path) {
    if (journal_.Covers(path)) {
        if (int err = journal_.NoteFolderRemoved(path)) return err;
    }
    return inner().RemoveFolder(path);
}

int CJournalingFileSystem::ChangeMode(const std::string& path, mode_t mode) {
    if (journal_.Covers(path) && !journal_.WasCreated(path)) {
        FileStat st;
        if (int err = inner().Lstat(path, st)) return err;
        // The mode recorded is the old one, read before the change.
        if (int err = journal_.NoteMode(path, st.mode)) return err;
    }
    return inner().ChangeMode(path, mode);
}

int CJournalingFileSystem::SetModifiedTime(const std::string& path, const timespec& time) {
    if (journal_.Covers(path) && !journal_.WasCreated(path)) {
        FileStat st;
        if (int err = inner().Lstat(path, st)) return err;
        if (int err = journal_.NoteTime(path, st.modified)) return err;
    }
    return inner().SetModifiedTime(path, time);
}

}  // namespace orvo
