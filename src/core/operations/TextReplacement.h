// Replacing a file name inside a management file by text, and writing the built-in DTD.
#pragma once

#include <string>

namespace orvo {

class CFileOps;

// Rewrites the file line by line through a temporary file in the work folder: in the first
// line holding `search` every occurrence is replaced; every line, the last one included, is
// written with CRLF. `search` and `replacement` are UTF-8 and are written in the file's
// encoding, taken from its byte-order mark or XML declaration (TextFileEncoding.h); a match
// never starts inside a multi-byte character. UTF-16 files are scanned in code units and keep
// their byte order and mark. Every write, the sync and the close of the temporary file are
// checked; the finished file is copied over `path` with CopyFileWithRetry (atomic; Retry/
// Cancel message on failure). The temporary file is removed in every case.
// False, with the file untouched, when there is no work folder, `search` is empty, the file
// cannot be read, its encoding cannot be scanned safely (UTF-32, stateful or unknown
// encodings, odd-length UTF-16) or cannot hold the texts, writing the temporary file fails,
// or the user cancelled the copy.
bool ReplaceTextInFile(CFileOps& ops, const std::string& search, const std::string& path,
                       const std::string& replacement);

// Writes the built-in TIND_D04.DTD image at `path` with the last-write time 2016-10-21
// 19:48:50 local time (a file system that refuses the time does not fail the write). The
// image is written to a new file in the same folder (created exclusively, in one write,
// synced) and renamed over `path`, replacing a file or link there, so `path` holds the old
// file or the whole image at every moment. When the rename cannot replace the old file, it
// is deleted first with the Retry/Cancel message of the delete. On failure sets `errorCode`:
// -1 the old file could not be deleted (Cancel), -2 no image, -4 the file could not be
// created, -5 the write, sync or close failed; the old file is then as it was and the new
// file is removed. -3 (the image could not be loaded) cannot happen with the compiled-in
// image. On success `errorCode` is unchanged.
bool WriteBuiltInDtd(CFileOps& ops, const std::string& path, int& errorCode);

}  // namespace orvo
