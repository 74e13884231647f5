/*
 * Answers how a file name is spelled on the disk from folder listings held in memory. Lookups go
 * through folders_, keyed by the folder text; a miss in ResolveFileName or Index takes a listing
 * and hands it to Keep. Created and Removed both run through Apply, which identifies the folder by
 * device and inode, so listings cached under different spellings change together. CNameCacheScope
 * lends one cache to a CFileOps while the scope lives.
 */
#include "app/FolderNameCache.h"

#include "app/FileOps.h"
#include "app/PathOps.h"

namespace orvo {

bool CFolderNameCache::Keep(const std::string& folder, CFolderIndex&& index) {
    FileStat st;
    if (index.error() || fs_.Stat(folder.empty() ? std::string(".") : folder, st) != 0)
        return false;
    // "a//" and "a/" are separate keys with the same device and inode. A key already present keeps
    // its listing and is not recorded as a spelling again.
    if (folders_.try_emplace(folder, Folder{st.device, st.inode, std::move(index)}).second)
        spellings_[{st.device, st.inode}].push_back(folder);
    return true;
}

std::string CFolderNameCache::ResolveFileName(const std::string& path) {
    const std::string name = SplitFileName(path);
    if (name.empty()) return path;
    const std::string folder = SplitFolder(path);
    if (const auto it = folders_.find(folder); it != folders_.end())
        return it->second.index.Resolve(name);
    FileStat st;
    // Trying the exact name first avoids listing the folder when the file is there as spelled.
    if (fs_.Lstat(path, st) == 0) return path;
    CFolderIndex index(fs_, folder);
    // Must come before Keep, which may move the index away.
    std::string resolved = index.Resolve(name);
    Keep(folder, std::move(index));
    return resolved;
}

bool CFolderNameCache::MayExist(const std::string& path) const {
    const std::string name = SplitFileName(path);
    const auto it = folders_.find(SplitFolder(path));
    // False needs a cached listing without a match in any letter case; an unlisted folder or an
    // empty name gives true.
    return name.empty() || it == folders_.end() || !it->second.index.Find(name).empty();
}

bool CFolderNameCache::IsListedFile(const std::string& path) {
    const std::string name = SplitFileName(path);
    if (name.empty()) return false;
    const CFolderIndex* index = Index(SplitFolder(path));
    return index && index->TypeOf(name) == FileType::File;
}

const CFolderIndex* CFolderNameCache::Index(const std::string& folder) {
    const std::string key = NormalizeFolderPath(folder);
    auto it = folders_.find(key);
    if (it == folders_.end()) {
        if (!Keep(key, CFolderIndex(fs_, key))) return nullptr;
        it = folders_.find(key);
    }
    // Map elements stay put when the table grows, so the pointer holds until the listings are
    // cleared.
    return &it->second.index;
}

template <class Change>
void CFolderNameCache::Apply(const std::string& path, Change change) {
    if (folders_.empty()) return;
    const std::string name = SplitFileName(path);
    const std::string folder = SplitFolder(path);
    std::uint64_t device = 0, inode = 0;
    // A cached spelling already knows its device and inode, which saves a Stat.
    if (const auto it = folders_.find(folder); it != folders_.end()) {
        device = it->second.device;
        inode = it->second.inode;
    } else {
        FileStat st;
        if (fs_.Stat(folder.empty() ? std::string(".") : folder, st) != 0) {
            Clear();  // cannot tell which listing it belongs to
            return;
        }
        device = st.device;
        inode = st.inode;
    }
    const auto same = spellings_.find({device, inode});
    if (same == spellings_.end()) return;
    for (const std::string& spelling : same->second) change(folders_.at(spelling).index, name);
}

void CFolderNameCache::Created(const std::string& path) {
    Apply(path, [](CFolderIndex& index, const std::string& name) { index.Add(name); });
}

void CFolderNameCache::Removed(const std::string& path) {
    Apply(path, [](CFolderIndex& index, const std::string& name) { index.Remove(name); });
}

CNameCacheScope::CNameCacheScope(CFileOps& ops) : ops_(ops), cache_(ops.fs()) {
    ops_.SetNameCache(&cache_);
}

CNameCacheScope::~CNameCacheScope() {
    // Runs before cache_ is destroyed, so ops_ is not left with a dangling pointer.
    ops_.SetNameCache(nullptr);
}

}  // namespace orvo
