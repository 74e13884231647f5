#include "core/fileops/NameCacheScope.h"

namespace orvo {

CNameCacheScope::CNameCacheScope(CFileOps& ops)
    : ops_(ops), run_(ops.fs()), cache_(ops.fs()), outer_(ops.nameCache()) {
    if (!outer_) ops_.SetNameCache(&cache_);
}

CNameCacheScope::~CNameCacheScope() {
    if (!outer_) ops_.SetNameCache(nullptr);
}

}  // namespace orvo
