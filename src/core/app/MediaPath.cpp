/*
 * Finds entries whose names may differ from the wanted ones in ASCII letter case. CFolderIndex
 * lists a folder once and keeps two tables in step: names_ holds exact names with their types,
 * byFolded_ maps a lower-case name to the number of its variants and the smallest of them. The
 * path functions try the exact spelling on the disk first and build an index only after a miss.
 * LeadsThroughLink instead walks a path below a media folder looking for symbolic links.
 */
#include "app/MediaPath.h"

#include <vector>

#include "app/AsciiCase.h"
#include "app/PathOps.h"

namespace orvo {

CFolderIndex::CFolderIndex(IFileSystem& fs, std::string_view folder)
    : folder_(NormalizeFolderPath(folder)) {
    std::vector<FolderEntry> entries;
    error_ = fs.ListFolder(folder_.empty() ? std::string(".") : folder_, entries);
    // After a failed listing the index stays empty, even if some entries were read: Find returns
    // "" and Resolve the name as given.
    if (error_) return;
    names_.reserve(entries.size());
    byFolded_.reserve(entries.size());
    for (const auto& entry : entries) Add(entry.name, entry.type);
}

FileType CFolderIndex::TypeOf(std::string_view name) const {
    const auto it = names_.find(name);
    return it == names_.end() ? FileType::None : it->second;
}

void CFolderIndex::Add(const std::string& name, FileType type) {
    // A name added twice must not raise the count, or Remove would leave a folded entry with no
    // name behind it.
    if (!names_.try_emplace(name, type).second) return;
    Folded& folded = byFolded_[ToLowerAscii(name)];
    // Adding "a.JPG" and then "A.jpg" gives count 2 and smallest "A.jpg", in whichever order they
    // come.
    if (folded.count++ == 0 || name < folded.smallest) folded.smallest = name;
}

void CFolderIndex::Remove(std::string_view name) {
    const auto named = names_.find(name);
    if (named == names_.end()) return;
    names_.erase(named);
    const std::string key = ToLowerAscii(name);
    const auto it = byFolded_.find(key);
    if (it == byFolded_.end()) return;
    if (--it->second.count == 0) {
        byFolded_.erase(it);
        return;
    }
    // The recorded variant is still present, so the lowered count is all that had to change.
    if (it->second.smallest != name) return;
    // Another entry differs from it only in letter case (rare): find the new smallest.
    std::string smallest;
    for (const auto& [other, type] : names_)
        if (ToLowerAscii(other) == key && (smallest.empty() || other < smallest)) smallest = other;
    it->second.smallest = std::move(smallest);
}

std::string CFolderIndex::Find(std::string_view name) const {
    if (name.empty()) return {};
    // An exact match wins over the smallest variant.
    if (names_.find(name) != names_.end()) return std::string(name);
    const auto it = byFolded_.find(ToLowerAscii(name));
    return it == byFolded_.end() ? std::string() : it->second.smallest;
}

bool CFolderIndex::Contains(std::string_view name) const {
    if (name.empty()) return false;
    return names_.find(name) != names_.end() ||
           byFolded_.find(ToLowerAscii(name)) != byFolded_.end();
}

std::string CFolderIndex::Resolve(std::string_view name) const {
    const std::string found = Find(name);
    // Without a match the name is kept as given, which suits a file still to be created.
    return folder_ + (found.empty() ? std::string(name) : found);
}

std::string ResolveMediaPath(IFileSystem& fs, std::string_view folder, std::string_view relative) {
    const std::string joined = JoinPath(folder, relative);
    FileStat st;
    if (fs.Lstat(joined, st) == 0) return joined;

    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= relative.size();) {
        const auto end = relative.find('/', start);
        const auto part = relative.substr(start, end == std::string_view::npos ? end : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    // Each component is corrected before the next is looked up. With "/m/DCIM/a.jpg" on the disk,
    // "Dcim/A.jpg" below "/m" first becomes "/m/DCIM/" and then "/m/DCIM/a.jpg".
    std::string current = NormalizeFolderPath(folder);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string name(parts[i]);
        if (fs.Lstat(current + name, st) != 0) {
            name = CFolderIndex(fs, current).Find(parts[i]);
            if (name.empty()) {
                // Nothing matches: the rest is taken as given.
                for (std::size_t j = i; j < parts.size(); ++j) {
                    current += parts[j];
                    if (j + 1 < parts.size()) current += '/';
                }
                break;
            }
        }
        current += name;
        if (i + 1 < parts.size()) current += '/';
    }
    // Splitting dropped the trailing "/" of `relative`; put it back.
    if (!relative.empty() && relative.back() == '/' && !current.empty() && current.back() != '/')
        current += '/';
    return current;
}

std::string ResolveFileName(IFileSystem& fs, const std::string& path) {
    FileStat st;
    if (fs.Lstat(path, st) == 0) return path;
    const std::string name = SplitFileName(path);
    if (name.empty()) return path;
    return CFolderIndex(fs, SplitFolder(path)).Resolve(name);
}

bool LeadsThroughLink(IFileSystem& fs, std::string_view media, std::string_view path) {
    const std::string root = NormalizeFolderPath(LexicallyNormal(media));
    const std::string folder = NormalizeFolderPath(LexicallyNormal(path));
    if (root.empty() || folder == root) return false;
    // A path outside the media folder is answered with true as well.
    if (!IsInsideFolder(folder, root)) return true;
    // IsInsideFolder folds case: step over the root by its length, not by its spelling.
    std::string current = folder.substr(0, root.size());
    // Starts below the root, so links in the root's own path do not count. For root "/media/" and
    // path "/media/a/b" it examines "/media/a" and then "/media/a/b".
    for (std::size_t at = root.size(); at < folder.size();) {
        const std::size_t slash = folder.find('/', at);
        current += folder.substr(at, slash + 1 - at);
        at = slash + 1;
        FileStat st;
        // The trailing "/" is cut off because lstat would follow a link written with one. A
        // component that cannot be examined ends the walk with false.
        if (fs.Lstat(current.substr(0, current.size() - 1), st) != 0) return false;
        if (st.type == FileType::Link) return true;
    }
    return false;
}

}  // namespace orvo
