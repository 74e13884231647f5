// Holding a plan of changes (CRecordingFileSystem::Plan) against what a conversion then did.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/io/RecordingFileSystem.h"

namespace orvo::test {

using FileBytes = std::map<std::string, std::string>;  // relative path -> bytes

// Replays `plan` on the files below `root` as they were before (`before`, as TreeContents gives
// them) and compares the outcome with `after`: files the plan renames, copies and deletes must
// be where it says with the bytes it says, every file it writes must exist, and no other file
// may change. Paths outside `root` (work files, added photographs) take
// part as the plan leaves them. Returns "" when they agree, else what differs, one line each.
std::string PlanExplains(const FileBytes& before, const std::vector<PlannedOp>& plan,
                         const std::string& root, const FileBytes& after);

}  // namespace orvo::test
