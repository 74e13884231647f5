// One listing per folder for a run of file operations: the folder name cache of CFileOps for
// the lifetime of a scope, shared with the scopes inside it.
#pragma once

#include "core/fileops/FileOps.h"
#include "core/names/FolderNameCache.h"
#include "core/sys/FileSystem.h"

namespace orvo {

// Gives `ops` a fresh name cache for the lifetime of this object, for one run of operations,
// and makes it a run of its file system (IFileSystem::BeginRun). Within another scope on the
// same `ops`, it uses that scope's cache: the listings taken there are not taken again.
class CNameCacheScope {
public:
    explicit CNameCacheScope(CFileOps& ops);
    ~CNameCacheScope();
    CNameCacheScope(const CNameCacheScope&) = delete;
    CNameCacheScope& operator=(const CNameCacheScope&) = delete;

    CFolderNameCache& cache() { return outer_ ? *outer_ : cache_; }

private:
    CFileOps& ops_;
    CFileSystemRun run_;
    CFolderNameCache cache_;
    CFolderNameCache* outer_;  // the cache of an enclosing scope, or null
};

}  // namespace orvo
