// Brings the deliverable files in the record folders in line with the deliverable list:
// marked entries end up under their registered names in their area's record folder,
// unmarked files of the medium in their area's record folder are deleted. Files that must
// make room are saved to the work folder first; no deliverable file is lost in any row
// order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/operations/ConversionObstacle.h"

namespace orvo {

class CMediaSession;
class CPlacement;

// What a check worked out about where every entry goes, kept for the placement that follows
// it on the same session while the deliverable list and the areas stay as they are (the check
// before a conversion and the conversion's placement).
class CPreparedPlacement {
public:
    CPreparedPlacement() noexcept;
    ~CPreparedPlacement();
    CPreparedPlacement(const CPreparedPlacement&) = delete;
    CPreparedPlacement& operator=(const CPreparedPlacement&) = delete;

private:
    friend std::uint64_t CheckDeliverablePlacement(CMediaSession&, std::uint64_t,
                                                   std::vector<ConversionObstacle>&,
                                                   CPreparedPlacement*);
    friend bool PlaceDeliverableFiles(CMediaSession&, CPreparedPlacement*);
    std::unique_ptr<CPlacement> placement_;
};

// Checks what PlaceDeliverableFiles would do against the medium as it is, changing nothing:
// every marked entry's file present and regular, no link in the way, no stray file, folder or
// too long name (`nameMax` bytes; 0 for no limit) at a new name, every name inside the medium.
// Appends what it finds to `obstacles` and returns the bytes the placement's copies add to
// the medium's file system. `keep`, when given, keeps what the check worked out.
std::uint64_t CheckDeliverablePlacement(CMediaSession& session, std::uint64_t nameMax,
                                        std::vector<ConversionObstacle>& obstacles,
                                        CPreparedPlacement* keep = nullptr);

// True when every entry was handled; false after a failure (the Retry/Cancel message of the
// failing file operation has been shown, or the message of a rename that moved a symbolic
// link put in place of an entry's file; nothing is undone here). Names are used as spelled
// while the files are placed (CFileOps::SetExactNames); a name that changes in letter case
// only goes through a temporary name.
// May change the source path of later entries (to a copy in the work folder). `prepared`: what
// a check of the same session kept, used up here; without it the placement works it out.
bool PlaceDeliverableFiles(CMediaSession& session, CPreparedPlacement* prepared = nullptr);

}  // namespace orvo
