// POSIX pieces shared by the file systems of this layer (PosixFileSystem.cpp holds them).
#pragma once

#include <sys/stat.h>

#include <vector>

#include "core/io/FileSystem.h"

namespace orvo::posix {

FileType TypeOf(mode_t mode);
void Fill(const struct stat& st, FileStat& out);

// open(2) flags for OpenFile's flags (O_CLOEXEC included).
int OpenFlagsOf(unsigned flags);

// The entries of the open folder `fd`, which it takes over and closes. A type the folder
// does not give is taken with fstatat, not following links.
int ListOpenFolder(int fd, std::vector<FolderEntry>& out);

// renameat2 RENAME_NOREPLACE, or on file systems without it: link the new name (fails when
// it exists), then drop the old one. Names are relative to their folders (AT_FDCWD: plain
// paths).
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);

}  // namespace orvo::posix
