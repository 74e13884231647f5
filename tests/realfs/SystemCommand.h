// System programs run by the tests on real file systems: mkfs, mount, losetup, fsck, and the
// FUSE programs that serve a mounted image.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvo::test {

struct CommandResult {
    int status = -1;     // exit status; -1 when it did not exit normally or could not start
    std::string output;  // standard output and standard error together
    bool ok() const { return status == 0; }
};

// The full path of a program on PATH or in /usr/sbin or /sbin (root's tools); empty when none.
std::string FindProgram(const std::string& name);

// Runs argv (argv[0] found with FindProgram) with standard input from /dev/null and waits for
// it, killing it after `timeout`. A program that leaves a daemon behind (a FUSE mount) returns
// when the program itself exits.
CommandResult RunCommand(std::vector<std::string> argv,
                         std::chrono::seconds timeout = std::chrono::seconds(60));

// The processes whose command line holds `argument` as one of its words.
std::vector<pid_t> ProcessesWithArgument(const std::string& argument);

// Waits until the process is gone; false when it is still there after `timeout`.
bool WaitUntilGone(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace orvo::test
