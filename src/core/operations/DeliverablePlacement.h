// Brings the deliverable files in the record folders in line with the deliverable list:
// marked entries end up under their registered names in their area's record folder,
// unmarked files of the medium in their area's record folder are deleted. Files that must
// make room are saved to the work folder first; no deliverable file is lost in any row
// order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/operations/ConversionObstacle.h"

namespace orvo {

class CMediaSession;

// Checks what PlaceDeliverableFiles would do against the medium as it is, changing nothing:
// every marked entry's file present and regular, no link in the way, no stray file, folder or
// too long name (`nameMax` bytes; 0 for no limit) at a new name, every name inside the medium.
// Appends what it finds to `obstacles` and returns the bytes the placement's copies add to
// the medium's file system.
std::uint64_t CheckDeliverablePlacement(CMediaSession& session, std::uint64_t nameMax,
                                        std::vector<ConversionObstacle>& obstacles);

// True when every entry was handled; false after a failure (the Retry/Cancel message of the
// failing file operation has been shown; nothing is undone here).
// May change the source path of later entries (to a copy in the work folder).
bool PlaceDeliverableFiles(CMediaSession& session);

}  // namespace orvo
