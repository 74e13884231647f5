// Writing the built-in TIND_D04.DTD image onto a medium.
#pragma once

#include <string>

#include "core/fileops/FileOps.h"

namespace orvo {

// The outcome of WriteBuiltInDtd. A failure's value is the number the user sees in
// "TIND_D04.DTDファイルの作成に失敗しました。[n]". (-3, the image could not be loaded, cannot
// happen with the compiled-in image.)
enum class BuiltInDtdResult : int {
    Written = 0,
    OldFileNotDeleted = -1,  // the old file could not be deleted (Cancel)
    NoImage = -2,
    NotCreated = -4,  // the new file could not be created or put in place
    NotWritten = -5,  // the write, sync or close failed
};

// Writes the built-in TIND_D04.DTD image at `path` with the last-write time 2016-10-21
// 19:48:50 local time (a file system that refuses the time does not fail the write). The
// image goes to a new file beside `path` (CAtomicReplace) and is renamed over it, replacing a
// file or link there, so `path` holds the old file or the whole image at every moment. When
// the rename cannot replace the old file, it is deleted first with the Retry/Cancel message
// of the delete. On failure the old file is as it was and the new file is removed.
BuiltInDtdResult WriteBuiltInDtd(CFileOps& ops, const std::string& path);

}  // namespace orvo
