/*
 * Answers name look-ups from kept folder listings and patches those listings as files come and go.
 * Look-ups go through Find, by the folder path as spelled; on a miss, ResolveFileName and Index
 * can take a listing and hand it to Keep. Keep also records it under the folder's device and
 * inode, which Apply uses to bring a change to the other spellings of that folder. Changes have to
 * be reported through Created and Removed, or the listings go stale.
 */
#include "core/names/FolderNameCache.h"

#include "core/base/PathOps.h"

namespace orvo {

bool CFolderNameCache::Keep(const std::string& folder, CFolderIndex&& index) {
    FileStat st;
    if (index.error() || fs_.Stat(folder.empty() ? std::string(".") : folder, st) != 0)
        return false;
    const auto [it, added] =
        folders_.try_emplace(folder, Folder{st.device, st.inode, std::move(index)});
    if (added) {
        // Pointers into both maps are stored here; they hold because a later insertion moves no
        // existing element of either.
        std::vector<Folder*>& same = spellings_[{st.device, st.inode}];
        same.push_back(&it->second);
        it->second.spellings = &same;
    }
    return true;
}

CFolderNameCache::Folder* CFolderNameCache::Find(std::string_view folder) const {
    // lastKey_ views the key inside the map node, so it may be read only while last_ is set.
    if (last_ && lastKey_ == folder) return last_;
    const auto it = folders_.find(folder);
    if (it == folders_.end()) return nullptr;
    last_ = const_cast<Folder*>(&it->second);
    lastKey_ = it->first;
    return last_;
}

std::string CFolderNameCache::ResolveFileName(const std::string& path) {
    const std::string_view name = FileNameOf(path);
    if (name.empty()) return path;
    if (const Folder* folder = Find(FolderPartOf(path))) return folder->index.Resolve(name);
    const std::string folder(FolderPartOf(path));
    FileStat st;
    if (fs_.Lstat(path, st) == 0 && st.type != FileType::Link) return path;
    CFolderIndex index(fs_, folder);
    // Resolve has to come before Keep, which moves the listing away. If Keep refuses the listing,
    // the answer is still returned and the next miss lists again.
    std::string resolved = index.Resolve(name);
    Keep(folder, std::move(index));
    return resolved;
}

bool CFolderNameCache::MayExist(const std::string& path) const {
    const std::string_view name = FileNameOf(path);
    const Folder* folder = Find(FolderPartOf(path));
    return name.empty() || !folder || folder->index.Contains(name);
}

// Unlike MayExist, this counts links: HasExactly looks at the name alone, while Contains passes
// over links.
bool CFolderNameCache::MayExistExactly(const std::string& path) const {
    const std::string_view name = FileNameOf(path);
    const Folder* folder = Find(FolderPartOf(path));
    return name.empty() || !folder || folder->index.HasExactly(name);
}

bool CFolderNameCache::IsListedFile(const std::string& path) {
    const std::string_view name = FileNameOf(path);
    if (name.empty()) return false;
    const Folder* folder = Find(FolderPartOf(path));
    const CFolderIndex* index = folder ? &folder->index : Index(std::string(FolderPartOf(path)));
    return index && index->TypeOf(name) == FileType::File;
}

const CFolderIndex* CFolderNameCache::Index(const std::string& folder) {
    const std::string key = NormalizeFolderPath(folder);
    const Folder* found = Find(key);
    if (!found) {
        if (!Keep(key, CFolderIndex(fs_, key))) return nullptr;
        // Keep succeeded, so the key is now present. The pointer handed out lasts until Clear,
        // which Created and Removed also trigger when Apply cannot stat a folder.
        found = Find(key);
    }
    return &found->index;
}

template <class Change>
void CFolderNameCache::Apply(const std::string& path, Change change) {
    if (folders_.empty()) return;
    const std::string_view name = FileNameOf(path);
    const std::vector<Folder*>* same = nullptr;
    if (const Folder* folder = Find(FolderPartOf(path))) {
        same = folder->spellings;
    } else {
        // The folder may still be cached under another spelling, which its device and inode
        // reveal.
        const std::string_view part = FolderPartOf(path);
        FileStat st;
        if (fs_.Stat(part.empty() ? std::string(".") : std::string(part), st) != 0) {
            Clear();  // cannot tell which listing it belongs to
            return;
        }
        const auto it = spellings_.find({st.device, st.inode});
        if (it != spellings_.end()) same = &it->second;
    }
    if (!same) return;
    for (Folder* spelling : *same) change(spelling->index, name);
}

void CFolderNameCache::Created(const std::string& path) {
    Apply(path, [](CFolderIndex& index, std::string_view name) { index.Add(std::string(name)); });
}

void CFolderNameCache::Removed(const std::string& path) {
    Apply(path, [](CFolderIndex& index, std::string_view name) { index.Remove(name); });
}

}  // namespace orvo
