// POSIX pieces shared by the file systems of this layer (PosixFileSystem.cpp holds them).
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo::posix {

FileType TypeOf(mode_t mode);
void Fill(const struct stat& st, FileStat& out);

// open(2) flags for OpenFile's flags (O_CLOEXEC included).
int OpenFlagsOf(unsigned flags);

// The entries of the open folder `fd`, which it takes over and closes. A type the folder
// does not give is taken with fstatat, not following links.
int ListOpenFolder(int fd, std::vector<FolderEntry>& out);

// How a file system lets a rename refuse to replace, found out by the first rename that needs
// it and kept for the file system's later ones (one per medium).
enum class NoReplaceRename : int {
    Unknown,
    Flag,  // renameat2 RENAME_NOREPLACE
    Link,  // link the new name (fails when it exists), then drop the old one
    // Neither (exFAT, FAT and NTFS through FUSE; a folder everywhere): look whether the new name
    // is taken, then rename. Safe while the medium lock keeps this program's other runs away.
    Look,
};

// Renames without replacing, the way `how` says (learnt on the first call). EEXIST when `to`
// exists, also in another letter case on a file system that ignores case. Names are relative
// to their folders (AT_FDCWD: plain paths).
int RenameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to,
                      std::atomic<NoReplaceRename>& how);

}  // namespace orvo::posix
