// The private work folder and the folder operations that create and remove it.
#pragma once

#include <sys/types.h>

#include <string>

#include "core/sys/FileSystem.h"
#include "core/sys/QuietRetry.h"

namespace orvo {

// Base name of the work folder and the single-instance lock.
inline constexpr const char* kWorkBaseName = "OrvoImageConverter";

// TMPDIR when it is set to an absolute path, else "/tmp"; normalised to end in "/".
std::string SystemTempFolder();

// $XDG_RUNTIME_DIR when it is set to an absolute path, else "".
std::string UserRuntimeFolder();

// Prepares "<tempFolder>OrvoImageConverter-<uid>/" with mode 0700 and returns its path
// (ending in "/"). A folder already there (left by an earlier run, contents kept) is used only
// when it is a real folder, not a link, owned by this user and not writable by group or
// others. Returns "" when there is no usable work folder; the program then runs without one.
std::string PrepareWorkFolder(IFileSystem& fs, const std::string& tempFolder = SystemTempFolder(),
                              const SleepFunction& sleep = SleepFor);

// The user's own folder for the single-instance lock and the work folder, which no other user
// can create or write: "<runtimeFolder>OrvoImageConverter/" when the runtime folder is this
// user's and closed to others (as $XDG_RUNTIME_DIR is), else PrepareWorkFolder(tempFolder).
// Every folder is checked for owner and mode and never reached through a link. "" when
// neither can be had.
std::string PrepareUserFolder(IFileSystem& fs,
                              const std::string& runtimeFolder = UserRuntimeFolder(),
                              const std::string& tempFolder = SystemTempFolder(),
                              const SleepFunction& sleep = SleepFor);

// Creates a new folder "<base>OrvoImageConverter-XXXXXX/" (mode 0700) under an exclusive
// name no other process can have, for one run. Returns its path ending in "/", or "".
std::string CreateUniqueWorkFolder(IFileSystem& fs, const std::string& base);

// Creates `path` and every missing parent (with `mode`), each with up to five attempts
// 100 ms apart. True when a folder exists at `path` afterwards; false when a file is in the
// way, a folder cannot be made, or the path is longer than PATH_MAX.
bool CreateFolderPath(IFileSystem& fs, const std::string& path, mode_t mode = 0777,
                      const SleepFunction& sleep = SleepFor);

// Deletes the folder `path` with everything inside. Symbolic links are removed, never
// followed. The first file that cannot be removed stops it with false and the folder stays;
// otherwise the folders are removed with up to five attempts each and the result is true (also
// when a folder's removal failed). True when nothing exists at `path`; false when it is not a
// folder.
bool RemoveFolderTree(IFileSystem& fs, const std::string& path,
                      const SleepFunction& sleep = SleepFor);

// Deletes whatever is at `path` (a file, a link as a link, or a folder with everything inside),
// each removal tried up to five times. 0 when nothing is there afterwards, else the errno of the
// look-up, listing or removal that stopped it, so a caller can say why (a medium that may not
// be written, rather than a folder left not empty).
int RemoveTree(IFileSystem& fs, const std::string& path, const SleepFunction& sleep = SleepFor);

}  // namespace orvo
