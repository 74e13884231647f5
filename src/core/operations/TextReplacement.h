// Replacing a file name inside a management file by text.
#pragma once

#include <string>
#include <string_view>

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

// True when ReplaceTextInFile can write `search` and `replacement` in the encoding of a file
// that begins with `head` (its byte-order mark and first line are enough).
bool CanReplaceTextIn(std::string_view head, const std::string& search,
                      const std::string& replacement);

}  // namespace orvo
