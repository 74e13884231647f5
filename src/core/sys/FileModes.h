// Permission bits of the files the tool writes: a replaced file keeps the old file's bits
// without setuid, setgid and sticky; a new file or a copy is never more open than the user's
// umask allows.
#pragma once

#include <sys/types.h>

#include <cerrno>

namespace orvo {

// The process's umask, read without changing it (0022 when it cannot be read).
mode_t ProcessUmask();

// The bits a file replacing one with `oldMode` gets.
inline mode_t ReplacedFileMode(mode_t oldMode) {
    return oldMode & 0777;
}

// The bits a new file or a copy of a file with `mode` gets.
inline mode_t NewFileMode(mode_t mode) {
    return mode & 0777 & ~ProcessUmask();
}

// The errno of setting permission bits or a time on a file system that keeps none (FAT and
// exFAT; through FUSE often ENOSYS): the file is kept as the file system has it.
inline bool IsNotKeptByFileSystem(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
}

}  // namespace orvo
