// The commands of orvo-convert, run on parsed arguments. Each returns the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Edits.h"

namespace orvo {

class ITerminal;

enum ExitStatus : int {
    kExitOk = 0,              // inspect: a medium was printed; convert: converted
    kExitFailed = 1,          // convert: failed, refused, cancelled or busy; recover: failed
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
    // Work out and print what the conversion would change, changing nothing: no lock, no
    // recovery, no questions (answered as OK and Yes would be).
    bool dryRun = false;
};

struct RecoverRequest {
    std::vector<std::string> folders;
};

// Loads the medium as the window does and prints its state (JSON with `json`).
int RunInspect(const InspectRequest& request, std::ostream& out, std::ostream& err);

// For each folder in turn: loads it, applies the edits, runs the window's convert command.
// Questions go to `terminal` (null: none). The exit status is the worst of the folders.
// Work files go to one private work folder for the run, removed before returning. With
// `processEndsAfter` (the process exits once this returns), what the last medium's run holds
// is not freed.
int RunConvert(const ConvertRequest& request, ITerminal* terminal, std::ostream& out,
               std::ostream& err, bool processEndsAfter = false);

// For each folder: finishes or rolls back a conversion that was interrupted. 0 when every
// medium is consistent afterwards (also with nothing to do), 1 otherwise.
int RunRecover(const RecoverRequest& request, std::ostream& out, std::ostream& err);

// Flushes `out` at the end of a run. Output that could not be written (a full disk, a closed
// pipe) fails the run with a message on `err`: a script must not take a cut-short report for
// a whole one. Returns the exit status: `status`, or 1 in place of 0 after such a failure.
int FinishOutput(int status, std::ostream& out, std::ostream& err);

}  // namespace orvo
