/*
 * Matches names to the entries on the disk, ignoring ASCII case, and finds links on a path.
 * CFolderIndex lists a folder once and groups its entries by lower-cased name; the look-ups fetch
 * a group through GroupOf, and Pick chooses among its entries. ResolveMediaPath and
 * ResolveFileName try the exact spelling with Lstat first and build an index only when that fails
 * or meets a link. FindLinkOnTheWay uses no index and checks the path level by level.
 */
#include "core/names/MediaPath.h"

#include <vector>

#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"

namespace orvo {

CFolderIndex::CFolderIndex(IFileSystem& fs, std::string_view folder)
    : folder_(NormalizeFolderPath(folder)) {
    std::vector<FolderEntry> entries;
    error_ = fs.ListFolder(folder_.empty() ? std::string(".") : folder_, entries);
    // After an error the index stays empty, so Resolve gives each name back as it was asked for.
    if (error_) return;
    groups_.reserve(entries.size());
    for (const auto& entry : entries) Add(entry.name, entry.type);
}

const CFolderIndex::Entry* CFolderIndex::Group::Named(std::string_view name) const {
    if (first.name == name) return &first;
    for (const Entry& entry : more)
        if (entry.name == name) return &entry;
    return nullptr;
}

const CFolderIndex::Group* CFolderIndex::GroupOf(std::string_view name) const {
    if (name.empty()) return nullptr;
    // File names are short: lower-cased on the stack, without a string per look-up.
    char buffer[64];
    std::string longName;
    // The key views buffer or longName, so both are declared outside the branches to outlive the
    // find. A name of 64 bytes still fits the buffer; one of 65 goes to longName.
    std::string_view key;
    if (name.size() <= sizeof buffer) {
        for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = ToLowerAscii(name[i]);
        key = std::string_view(buffer, name.size());
    } else {
        longName = ToLowerAscii(name);
        key = longName;
    }
    const auto it = groups_.find(key);
    return it == groups_.end() ? nullptr : &it->second;
}

CFolderIndex::Lookup CFolderIndex::Look(std::string_view name) const {
    Lookup out;
    const Group* group = GroupOf(name);
    if (!group) return out;
    // The two results can differ: with a link "a.xml" and a file "A.XML", looking up "a.xml" gives
    // exactType Link but found "A.XML".
    if (const Entry* exact = group->Named(name)) out.exactType = exact->type;
    if (const Entry* found = Pick(*group, name)) {
        out.found = found->name;
        out.foundType = found->type;
    }
    return out;
}

FileType CFolderIndex::TypeOf(std::string_view name) const {
    const Group* group = GroupOf(name);
    const Entry* entry = group ? group->Named(name) : nullptr;
    return entry ? entry->type : FileType::None;
}

void CFolderIndex::Add(const std::string& name, FileType type) {
    if (name.empty()) return;
    const auto [it, added] = groups_.try_emplace(ToLowerAscii(name));
    Group& group = it->second;
    // A name that is already listed keeps the type it was first added with.
    if (added)
        group.first = Entry{name, type};
    else if (!group.Named(name))
        group.more.push_back(Entry{name, type});
}

void CFolderIndex::Remove(std::string_view name) {
    if (name.empty()) return;
    const auto it = groups_.find(ToLowerAscii(name));
    if (it == groups_.end()) return;
    Group& group = it->second;
    if (group.first.name == name) {
        if (group.more.empty()) {
            groups_.erase(it);
            return;
        }
        // A group in the map always has its first entry filled, so the last of the others moves
        // up. Their order does not matter, because Pick compares names.
        group.first = std::move(group.more.back());
        group.more.pop_back();
        return;
    }
    for (auto entry = group.more.begin(); entry != group.more.end(); ++entry) {
        if (entry->name == name) {
            group.more.erase(entry);
            return;
        }
    }
}

const CFolderIndex::Entry* CFolderIndex::Pick(std::string_view name) const {
    const Group* group = GroupOf(name);
    return group ? Pick(*group, name) : nullptr;
}

const CFolderIndex::Entry* CFolderIndex::Pick(const Group& group, std::string_view name) {
    const Entry* exact = group.Named(name);
    if (exact && exact->type != FileType::Link) return exact;
    // Otherwise the bytewise smallest case variant; a link is no entry of the medium.
    const Entry* smallest = nullptr;
    // For "Index.xml" among "index.xml" and "INDEX.XML" this picks "INDEX.XML", as capitals sort
    // before small letters. The result does not depend on the order of the listing.
    const auto consider = [&](const Entry& entry) {
        if (entry.type != FileType::Link && (!smallest || entry.name < smallest->name))
            smallest = &entry;
    };
    consider(group.first);
    for (const Entry& entry : group.more) consider(entry);
    return smallest;
}

std::string CFolderIndex::Find(std::string_view name) const {
    const Entry* entry = Pick(name);
    return entry ? entry->name : std::string();
}

bool CFolderIndex::Contains(std::string_view name) const {
    return Pick(name) != nullptr;
}

bool CFolderIndex::HasExactly(std::string_view name) const {
    const Group* group = GroupOf(name);
    return group && group->Named(name);
}

std::string CFolderIndex::Resolve(std::string_view name) const {
    const std::string found = Find(name);
    // A name without a match is kept as given, so the path of a file yet to be created can be
    // resolved too.
    return folder_ + (found.empty() ? std::string(name) : found);
}

std::string ResolveMediaPath(IFileSystem& fs, std::string_view folder, std::string_view relative) {
    const std::string joined = JoinPath(folder, relative);
    FileStat st;
    if (fs.Lstat(joined, st) == 0 && st.type != FileType::Link) return joined;

    std::vector<std::string_view> parts;
    // Empty parts are dropped: "SURVEY//TISEKI/" gives "SURVEY" and "TISEKI". The parts are views
    // into relative.
    for (std::size_t start = 0; start <= relative.size();) {
        const auto end = relative.find('/', start);
        const auto part = relative.substr(start, end == std::string_view::npos ? end : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    std::string current = NormalizeFolderPath(folder);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string name(parts[i]);
        // A level that exists as spelled costs one Lstat; the folder is listed only for a missing
        // name or a link. If only a link bears the name, Find returns empty and the rest is taken
        // as given.
        if (fs.Lstat(current + name, st) != 0 || st.type == FileType::Link) {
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
    // Splitting lost a trailing slash of relative, so it is put back here.
    if (!relative.empty() && relative.back() == '/' && !current.empty() && current.back() != '/')
        current += '/';
    return current;
}

std::string ResolveFileName(IFileSystem& fs, const std::string& path) {
    FileStat st;
    if (fs.Lstat(path, st) == 0 && st.type != FileType::Link) return path;
    const std::string name = SplitFileName(path);
    if (name.empty()) return path;
    return CFolderIndex(fs, SplitFolder(path)).Resolve(name);
}

// Returns the first level below the media folder that is a link. The media folder itself is not
// checked. A path outside it is returned whole, and a missing level ends the search with an empty
// result, since nothing can exist below it.
std::string FindLinkOnTheWay(IFileSystem& fs, std::string_view media, std::string_view path) {
    const std::string root = NormalizeFolderPath(LexicallyNormal(media));
    const std::string folder = NormalizeFolderPath(LexicallyNormal(path));
    if (root.empty() || folder == root) return {};
    if (!IsInsideFolder(folder, root)) return folder;
    // IsInsideFolder folds case: step over the root by its length, not by its spelling.
    std::string current = folder.substr(0, root.size());
    for (std::size_t at = root.size(); at < folder.size();) {
        const std::size_t slash = folder.find('/', at);
        // The slash is appended only after the check, because lstat follows a link whose path ends
        // in one. For root "/m/" and path "/m/A/b" the levels checked are "/m/A" and "/m/A/b".
        current += folder.substr(at, slash - at);
        at = slash + 1;
        FileStat st;
        if (fs.Lstat(current, st) != 0) return {};
        if (st.type == FileType::Link) return current;
        current += '/';
    }
    return {};
}

// Also true for a path outside the media folder, as FindLinkOnTheWay returns that path itself.
bool LeadsThroughLink(IFileSystem& fs, std::string_view media, std::string_view path) {
    return !FindLinkOnTheWay(fs, media, path).empty();
}

}  // namespace orvo
