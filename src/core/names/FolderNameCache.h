// Listings of the folders that one run of file operations works in, kept up to date with the
// changes those operations make. Resolving a name that is absent in its exact form (the new
// name of a rename, say) then needs no fresh listing of a folder of thousands of files.
//
// Names in a folder that is cached are answered from its listing without a system call; a name
// in a folder not yet cached costs one lstat when it exists exactly as spelled, else a listing.
// Changes made by others while a run uses the cache are not seen, just as with a listing taken
// at the start of the run; a rename never replaces, so such a stale answer fails safely.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/PathOps.h"
#include "core/base/StringMap.h"
#include "core/names/MediaPath.h"
#include "core/sys/FileSystem.h"

namespace orvo {

class CFolderNameCache {
public:
    explicit CFolderNameCache(IFileSystem& fs) : fs_(fs) {}

    // The same answer as ResolveFileName(fs, path).
    std::string ResolveFileName(const std::string& path);
    // False only when the folder of `path` is cached and its listing holds no entry that the
    // file name of `path` names in any letter case.
    bool MayExist(const std::string& path) const;
    // False only when the folder of `path` is cached and its listing holds no entry named
    // exactly as the file name of `path` (one in another letter case does not count).
    bool MayExistExactly(const std::string& path) const;
    // True when the folder of `path` is cached: names in it are answered without the disk.
    bool Holds(std::string_view path) const { return Find(FolderPartOf(path)) != nullptr; }
    // True when the listing of the folder of `path` (taken now if not cached) shows a regular
    // file under exactly that name. False says nothing: a link, a case variant, an entry
    // created since or a folder that cannot be listed all need a look at the disk.
    bool IsListedFile(const std::string& path);
    // The listing of `folder` (ending in "/"), or null when it cannot be listed.
    const CFolderIndex* Index(const std::string& folder);

    // A file was created at `path` / removed from `path` (its exact name on the disk). Every
    // cached spelling of its folder learns of it.
    void Created(const std::string& path);
    void Removed(const std::string& path);
    // Forgets every listing, after a change whose outcome is unknown.
    void Clear() {
        folders_.clear();
        spellings_.clear();
        last_ = nullptr;
    }

private:
    struct Folder {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        CFolderIndex index;
        std::vector<Folder*>* spellings = nullptr;  // every cached spelling of this folder
    };

    // Caches the listing of `folder`; false when it failed or the folder cannot be stat'ed.
    bool Keep(const std::string& folder, CFolderIndex&& index);
    // The cached listing of `folder` as spelled (ending in "/"), or null. Runs of operations
    // stay in one folder, so the last one found is checked first.
    Folder* Find(std::string_view folder) const;
    template <class Change>
    void Apply(const std::string& path, Change change);

    IFileSystem& fs_;
    // By the folder path as spelled; nodes stay put until Clear.
    StringMap<Folder> folders_;
    // The spellings in folders_ of each folder, by its device and inode.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<Folder*>> spellings_;
    mutable Folder* last_ = nullptr;
    mutable std::string_view lastKey_;  // the key of last_ in folders_
};

}  // namespace orvo
