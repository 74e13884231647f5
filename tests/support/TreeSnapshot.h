// Whole-tree snapshots for tests: every entry below a folder as lstat sees it, and readable
// differences of two snapshots.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "TempFolder.h"

namespace orvo::test {

// One entry of a tree as lstat sees it: type, permission bits, and the bytes of a file or
// the target of a link.
struct TreeEntry {
    char type;  // 'f' file, 'd' folder, 'l' link, '?' other
    unsigned mode;
    std::string content;
    bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;  // relative path -> entry

inline Tree SnapshotTree(const std::string& folder) {
    namespace fs = std::filesystem;
    Tree tree;
    if (!fs::exists(fs::symlink_status(folder))) return tree;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        TreeEntry e{'?', static_cast<unsigned>(st.st_mode & 07777), {}};
        if (S_ISREG(st.st_mode)) {
            e.type = 'f';
            e.content = ReadFile(p.string());
        } else if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.content = fs::read_symlink(p).string();
        }
        tree[fs::relative(p, folder).string()] = e;
    }
    return tree;
}

// Readable differences of two snapshots, empty when they are equal.
// The paths removed, changed and added between two maps of path to content, a line each;
// "" when they are equal.
template <class Map>
std::string MapDiff(const Map& before, const Map& after) {
    std::string out;
    for (const auto& [path, e] : before) {
        const auto it = after.find(path);
        if (it == after.end())
            out += "removed: " + path + "\n";
        else if (!(it->second == e))
            out += "changed: " + path + "\n";
    }
    for (const auto& [path, e] : after)
        if (!before.count(path)) out += "added: " + path + "\n";
    return out;
}

inline std::string TreeDiff(const Tree& before, const Tree& after) {
    return MapDiff(before, after);
}

}  // namespace orvo::test
