// What `convert --dry-run` prints of a plan: one line per change, in the order the
// conversion would make it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sys/RecordingFileSystem.h"

namespace orvo {

// "  rename  FROM → TO" / "  write   PATH" ..., each line ending in "\n"; the paths as
// TerminalText shows them (a line feed in a name does not start a line).
std::string PlanToText(const std::vector<PlannedOp>& plan);

// The plan under a heading, then whether the conversion can run ("変換できます。") or stops
// partway (the failing step's message has been shown).
std::string DryRunToText(const std::vector<PlannedOp>& plan, bool runs);

// [{"op", "from", "to"}]
nlohmann::ordered_json PlanToJson(const std::vector<PlannedOp>& plan);

}  // namespace orvo
