// Holding a plan of changes (CRecordingFileSystem::Plan) against what a conversion then did.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TreeSnapshot.h"
#include "core/sys/RecordingFileSystem.h"

namespace orvo::test {

using FileBytes = std::map<std::string, std::string>;  // relative path -> bytes

// Replays `plan` on the files below `root` as they were before (`before`, as TreeContents gives
// them) and compares the outcome with `after`: files the plan renames, copies and deletes must
// be where it says with the bytes it says, every file it writes must exist, no copy or rename
// may land on a file the plan has not deleted first, and no other file may change. Paths
// outside `root` (work files, added photographs) take part as the plan leaves them. Returns ""
// when they agree, else what differs, one line each.
std::string PlanExplains(const FileBytes& before, const std::vector<PlannedOp>& plan,
                         const std::string& root, const FileBytes& after);

// What the plan owes the entries below `root`, checked against snapshots before and after the
// run (SnapshotTree) alone: every entry whose path is gone afterwards or holds another kind of
// entry or other bytes there is the `from` of a step that takes it away ("delete", "rename") or
// the path of a "write", and every final name of the plan below `root` (a `to` that no later
// step takes away) exists afterwards. Permission bits are not compared. Returns "" when it
// holds, else what is missing, one line each.
std::string PlanAccountsForEveryFile(const Tree& before, const std::vector<PlannedOp>& plan,
                                     const std::string& root, const Tree& after);

}  // namespace orvo::test
