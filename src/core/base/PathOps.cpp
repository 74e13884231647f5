/*
 * Takes paths apart, normalises them and compares them purely as text. The Split functions build
 * on FolderPartOf and FileNameOf, which cut after the last "/", so folder and name together always
 * give back the path. LexicallyNormal and IsInsideFolder work on the component lists made by
 * Components. Nothing here sees symbolic links, so a ".." is resolved by text alone.
 */
#include "core/base/PathOps.h"

#include <vector>

#include "core/base/AsciiCase.h"

namespace orvo {

std::string_view FolderPartOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view FileNameOf(std::string_view path) {
    return path.substr(FolderPartOf(path).size());
}

namespace {

// Position of the extension's dot in the file name, or npos.
std::size_t ExtDot(std::string_view name) {
    // A leading dot counts too: ".profile" is all extension with an empty base name. Callers pass
    // only the file name, so dots in folder names do not matter.
    return name.rfind('.');
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b". The views point into `path`, which must
// outlive them.
std::vector<std::string_view> Components(std::string_view path, std::string_view separators) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find_first_of(separators, start);
        const auto part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (!part.empty()) out.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// True when LexicallyNormal would return `path` unchanged: no empty component inside it and
// no "." or ".." component. Most paths are already so and are copied without splitting.
bool IsLexicallyNormal(std::string_view path) {
    std::size_t start = 0;
    // Runs one past the end so that the last component is tested too.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const auto part = path.substr(start, i - start);
        // An empty part is allowed only before a leading "/" or after a trailing one: "/a/"
        // passes, while "a//b" fails at its second slash.
        if (part.empty() ? (start != 0 && i != path.size()) : (part == "." || part == ".."))
            return false;
        start = i + 1;
    }
    return true;
}

}  // namespace

std::string SplitFolder(std::string_view path) {
    return std::string(FolderPartOf(path));
}

std::string SplitFileName(std::string_view path) {
    return std::string(FileNameOf(path));
}

std::string SplitBaseName(std::string_view path) {
    const auto name = FileNameOf(path);
    // Without a dot, substr gets npos and returns the whole name.
    return std::string(name.substr(0, ExtDot(name)));
}

std::string SplitExt(std::string_view path) {
    const auto name = FileNameOf(path);
    const auto dot = ExtDot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string SplitExtNoDot(std::string_view path) {
    const auto name = FileNameOf(path);
    const auto dot = ExtDot(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string NormalizeFolderPath(std::string_view folder) {
    // Appending "/" to an empty folder would turn the current folder into the root.
    if (folder.empty()) return {};
    const auto last = folder.find_last_not_of('/');
    if (last == std::string_view::npos) return "/";
    std::string out(folder.substr(0, last + 1));
    out += '/';
    return out;
}

std::string JoinPath(std::string_view folder, std::string_view relative) {
    return NormalizeFolderPath(folder) + std::string(relative);
}

bool PathStartsWith(std::string_view path, std::string_view prefix) {
    return StartsWithIgnoreAsciiCase(path, prefix);
}

std::string LexicallyNormal(std::string_view path) {
    if (path.empty()) return {};
    if (IsLexicallyNormal(path)) return std::string(path);
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    const auto parts = Components(path, "/");
    for (const auto part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            // ".." removes the component before it, unless that is itself a kept "..".
            // "/a/./b/../c/" becomes "/a/c/", "../../x" stays whole, and "/../a" becomes "/a".
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(part);
            continue;
        }
        kept.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += '/';
        out += kept[i];
    }
    if (out.empty()) return ".";
    // A path ending in "." or ".." names a folder, so it gets a trailing "/" as well: "a/b/.."
    // becomes "a/". The root already ends in one.
    const bool folderForm =
        path.back() == '/' || (!parts.empty() && (parts.back() == "." || parts.back() == ".."));
    if (folderForm && out.back() != '/') out += '/';
    return out;
}

bool IsInsideFolder(std::string_view path, std::string_view folder) {
    if (path.empty() || folder.empty()) return false;
    // An absolute and a relative path cannot be compared without knowing the current folder.
    if ((path.front() == '/') != (folder.front() == '/')) return false;
    const std::string normalPath = LexicallyNormal(path);
    const std::string normalFolder = LexicallyNormal(folder);
    auto inner = Components(normalPath, "/");
    auto outer = Components(normalFolder, "/");
    // "." stands for no components at all; left in, it would be compared like a folder name.
    if (!inner.empty() && inner.front() == ".") inner.clear();
    if (!outer.empty() && outer.front() == ".") outer.clear();
    // An entry inside needs at least one component more than the folder, which also rules out the
    // folder itself.
    if (inner.size() <= outer.size()) return false;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        // Whole components are compared, so "/media2/x" is not inside "/media", while "/Media/x"
        // is.
        if (!EqualsIgnoreAsciiCase(inner[i], outer[i])) return false;
    }
    // A relative path that climbs above a relative folder ("../x" below ".") is outside.
    for (std::size_t i = outer.size(); i < inner.size(); ++i) {
        if (inner[i] == "..") return false;
    }
    return true;
}

bool IsSafeRelativePath(std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) return false;
    if (relative.front() == '/' || relative.front() == '\\') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find_first_of("/\\", start);
        // Only a whole component equal to ".." is refused: "a\..\b" fails, "a..b" passes.
        if (relative.substr(start, end == std::string_view::npos ? end : end - start) == "..")
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool IsSafeFileName(std::string_view name) {
    return IsSafeRelativePath(name) && name.find_first_of("/\\") == std::string_view::npos &&
           name != ".";
}

}  // namespace orvo
