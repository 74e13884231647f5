// The command line of orvo-convert (CLI11):
//
//   orvo-convert inspect FOLDER [--json]
//   orvo-convert convert FOLDER... [EDIT ...] [--yes] [--dry-run] [--json]
//   orvo-convert recover FOLDER...
//   orvo-convert check FOLDER... [--json]
//
// Edits are collected in the order they stand on the command line. Help texts are Japanese.
#pragma once

#include <iosfwd>

#include "CheckCommand.h"
#include "Commands.h"

namespace orvo {

struct CommandLine {
    enum class Command { Inspect, Convert, Recover, Check } command = Command::Inspect;
    InspectRequest inspect;
    ConvertRequest convert;
    RecoverRequest recover;
    CheckRequest check;
};

// Parses the arguments into `line`. Returns -1 when a command is to run; otherwise the exit
// status after printing the help (0, to `out`) or what is wrong (2, to `err`).
int ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::ostream& out,
                     std::ostream& err);

}  // namespace orvo
