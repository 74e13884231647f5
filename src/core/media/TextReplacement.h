// Replacing a file name inside a management file by text, and writing the built-in DTD.
#pragma once

#include <string>

namespace orvo {

class CFileOps;

// Rewrites the file line by line through a temporary file in the work folder: in the first
// line holding `search` every occurrence is replaced; every line is written with CRLF. A
// match never starts inside a multi-byte character of the file's encoding. On any error the
// file is left untouched and false is returned; the final replacement is atomic.
bool ReplaceTextInFile(CFileOps& ops, const std::string& search, const std::string& path,
                       const std::string& replacement);

// Writes the built-in TIND_D04.DTD image at `path` (deleting a file there first, with the
// Retry/Cancel message of the delete), creating the file exclusively and writing it in one
// go, and sets its last-write time to 2016-10-21 19:48:50 local time; a file system that
// refuses the time does not fail the write. On failure sets `errorCode`: -1 the old file
// could not be deleted (Cancel), -2 no image, -4 the file could not be created, -5 the
// write, sync or close failed (the partial file has been deleted). -3 (the image could not
// be loaded) cannot happen with the compiled-in image. On success `errorCode` is unchanged.
bool WriteBuiltInDtd(CFileOps& ops, const std::string& path, int& errorCode);

}  // namespace orvo
