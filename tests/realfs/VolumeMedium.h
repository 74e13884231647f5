// Media and conversions for the tests on real file systems: the medium, the edits, and the
// medium the same conversion gives in a temporary folder on /tmp (ext4), to compare with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "FixtureMedia.h"
#include "ProgramRun.h"
#include "TempFolder.h"

namespace orvo::test {

using TreeBytes = std::map<std::string, std::string>;  // relative path -> bytes, or "folder"

// Areas 1 (rows 1-4), 2 (rows 5-7, JPG) and 3 (rows 8-9).
MediumContents SmallMedium();
// `areas` areas of `photos` photographs each, as make_medium writes them.
MediumContents LargeMedium(int areas, int photos);

// Edits of SmallMedium that shift names (row 2 unmarked), move between areas (row 5 to area
// 1), add a file (`added` to area 3) and change a subtitle.
std::vector<std::string> SmallMediumEdits(const std::string& added);
// Edits of LargeMedium that shift area 1 (row 1 unmarked) and move area 2 to area 3.
std::vector<std::string> LargeMediumEdits(int photos);

// Every entry below `folder`.
TreeBytes TreeOf(const std::string& folder);
// The paths that differ, one a line ("added: ", "removed: ", "changed: "); empty when equal.
std::string TreeDifferences(const TreeBytes& expected, const TreeBytes& actual);

// `orvo-convert convert FOLDER EDITS... --yes`, with its scratch files in `tmpdir`.
RunResult Convert(const std::string& medium, const std::vector<std::string>& edits,
                  const std::string& tmpdir);

// What `orvo-convert check --json` finds on a medium, one finding a line ("severity code
// file:line message"), or what kept it from running.
std::string Findings(const std::string& medium);

// A medium converted in a temporary folder on /tmp: the tree before and after, and what check
// finds afterwards.
struct ReferenceConversion {
    TreeBytes before;
    TreeBytes after;
    std::string findings;
    std::string error;  // what failed; empty when the conversion ran
};
ReferenceConversion ConvertOnTmp(const MediumContents& layout,
                                 const std::vector<std::string>& edits);

}  // namespace orvo::test
