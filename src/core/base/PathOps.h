// Pure operations on native paths ("/" separator, UTF-8 text). A UTF-8 continuation byte is
// never "/" or ".", so scanning byte by byte keeps multibyte characters whole. None of these
// touch the file system.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

// For "/data/photo.1.jpg":
//   SplitFolder   "/data/"       everything up to and including the last "/"; "" without one
//   SplitFileName "photo.1.jpg"  everything after the last "/"
//   SplitBaseName "photo.1"      file name without its extension
//   SplitExt      ".jpg"         from the last "." of the file name; "" when it has none
//   SplitExtNoDot "jpg"          the extension without its dot
std::string SplitFolder(std::string_view path);
std::string SplitFileName(std::string_view path);
std::string SplitBaseName(std::string_view path);
std::string SplitExt(std::string_view path);
std::string SplitExtNoDot(std::string_view path);
// The same first two as views into `path`, for hot paths. The file name ends where `path`
// ends, so the view of a std::string's file name is null-terminated.
std::string_view FolderPartOf(std::string_view path);
std::string_view FileNameOf(std::string_view path);

// Removes every trailing "/" and appends exactly one; "" stays "". The root stays "/".
std::string NormalizeFolderPath(std::string_view folder);

// `folder` (normalised) followed by `relative`; just `relative` when `folder` is empty.
std::string JoinPath(std::string_view folder, std::string_view relative);

// True when `prefix` is not longer than `path` and the first bytes of `path` equal it,
// ASCII letters folded. A plain text test: "/media2/x" starts with "/media". Use
// IsInsideFolder to decide whether a path lies inside a folder.
bool PathStartsWith(std::string_view path, std::string_view prefix);

// Resolves "." and ".." components and collapses repeated "/" without looking at the disk
// (a ".." above the root stays at the root; leading ".." of a relative path are kept).
// A trailing "/" is kept; a relative path that resolves to nothing gives ".".
std::string LexicallyNormal(std::string_view path);

// True when `path` names an entry below `folder` (not the folder itself). Both are normalised
// lexically and compared component by component, ASCII letters folded; an absolute path is
// never inside a relative folder or the other way round.
bool IsInsideFolder(std::string_view path, std::string_view folder);

// A relative path taken from a medium that may be joined to the medium folder: not empty, no
// NUL byte, not absolute, and no ".." component ("\" also counts as a separator here, so a
// path written for Windows cannot climb out either).
bool IsSafeRelativePath(std::string_view relative);

// A file name taken from a medium: IsSafeRelativePath, no separator ("/" or "\"), and not ".".
bool IsSafeFileName(std::string_view name);

}  // namespace orvo
