// The two commands of orvo-convert, run on parsed arguments. Each returns the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Edits.h"

namespace orvo {

class ITerminal;

enum ExitStatus : int {
    kExitOk = 0,              // inspect: a medium was printed; convert: converted
    kExitFailed = 1,          // convert: failed, refused or cancelled
    kExitBadArguments = 2,    // malformed arguments, unknown row or area
    kExitNotConvertible = 3,  // no medium (inspect, convert) or unsupported (convert)
};

struct InspectRequest {
    std::string folder;
    bool json = false;
};

struct ConvertRequest {
    std::vector<std::string> folders;
    std::vector<Edit> edits;  // only with one folder
    bool yes = false;
    bool json = false;
};

// Loads the medium as the window does and prints its state (JSON with `json`).
int RunInspect(const InspectRequest& request, std::ostream& out, std::ostream& err);

// For each folder in turn: loads it, applies the edits, runs the window's convert command.
// Questions go to `terminal` (null: none). The exit status is the worst of the folders.
// Work files go to one private work folder for the run, removed before returning.
int RunConvert(const ConvertRequest& request, ITerminal* terminal, std::ostream& out,
               std::ostream& err);

}  // namespace orvo
