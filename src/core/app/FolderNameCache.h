// Listings of the folders that one run of file operations works in, kept up to date with the
// changes those operations make. Resolving a name that is absent in its exact form (the new
// name of a rename, say) then needs no fresh listing of a folder of thousands of files.
//
// An exact name is always looked up on the disk; the cache only answers which entries differ
// from it in ASCII letter case. Changes made by others while a run uses the cache are not seen,
// just as with a listing taken at the start of the run.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/FileSystem.h"
#include "app/MediaPath.h"

namespace orvo {

class CFolderNameCache {
public:
    explicit CFolderNameCache(IFileSystem& fs) : fs_(fs) {}

    // The same answer as ResolveFileName(fs, path).
    std::string ResolveFileName(const std::string& path);
    // The listing of `folder` (ending in "/"), or null when it cannot be listed.
    const CFolderIndex* Index(const std::string& folder);

    // A file was created at `path` / removed from `path` (its exact name on the disk). Every
    // cached spelling of its folder learns of it.
    void Created(const std::string& path);
    void Removed(const std::string& path);
    // Forgets every listing, after a change whose outcome is unknown.
    void Clear() { folders_.clear(); }

private:
    struct Folder {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        CFolderIndex index;
    };

    // Caches the listing of `folder`; false when it failed or the folder cannot be stat'ed.
    bool Keep(const std::string& folder, CFolderIndex&& index);
    template <class Change>
    void Apply(const std::string& path, Change change);

    IFileSystem& fs_;
    std::unordered_map<std::string, Folder> folders_;  // by the folder path as spelled
};

}  // namespace orvo
