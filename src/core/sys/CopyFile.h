// Copying a file through the file-system seam.
#pragma once

#include <optional>
#include <string>

#include "core/sys/FileSystem.h"

namespace orvo {

// Copies the regular file `from` to `to`, replacing a file already at `to`. The data goes to
// a temporary file in the target's folder, is synced and renamed over `to`, so a failed copy
// never leaves a partial target and leaves an existing target as it was. The copy gets the
// source's permission bits under the umask (NewFileMode), or `mode` when given, and the
// source's modification time, where the target's file system keeps them. Returns 0 or the
// errno of the first failing call; EISDIR when `from` is a folder, EINVAL when it is not a
// regular file.
int CopyFileReplacing(IFileSystem& fs, const std::string& from, const std::string& to,
                      std::optional<mode_t> mode = std::nullopt);

}  // namespace orvo
