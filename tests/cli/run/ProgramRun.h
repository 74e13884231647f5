// Runs the built orvo-convert as a separate process the way a script would: in a session of
// its own (no controlling terminal), standard input from /dev/null, its output captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvo::test {

struct RunResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
    std::string terminal;  // what the program wrote to its terminal (with terminalInput)
};

struct RunOptions {
    std::string tmpdir;        // TMPDIR of the program; unset when empty
    bool asNobody = false;     // drop to the user "nobody" (65534) when running as root
    std::string mustNotWrite;  // with asNobody: a folder the program must not be able to write
    // When set, the program gets a pseudo-terminal as its controlling terminal and standard
    // input, and this text typed into it.
    std::string terminalInput;
    // When set, standard output goes to this file (e.g. /dev/full) instead of being captured.
    std::string outputTo;
};

// Exit statuses of a child that could not be started as asked.
inline constexpr int kCannotDropPrivileges = 125;
inline constexpr int kStillWritable = 124;

class ProgramRun {
public:
    ProgramRun(std::vector<std::string> args, RunOptions options = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void Start();
    RunResult Wait();
    // The running program's process id (for a test that sends it a signal); -1 when not running.
    pid_t pid() const { return pid_; }
    // True once the program has ended (Wait then returns at once).
    bool Ended();

private:
    std::vector<std::string> args_;
    RunOptions options_;
    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = -1;
    int status_ = 0;  // the wait status, once `ended_`
    bool ended_ = false;
    int master_ = -1;
};

// Starts the program and waits for it.
RunResult RunProgram(std::vector<std::string> args, RunOptions options = {});

}  // namespace orvo::test
