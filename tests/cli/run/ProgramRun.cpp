/*
 * Runs the program in a forked child and hands back its exit status and output. The constructor
 * creates two temporary files, Start() connects the child's output to them, and Wait() reaps the
 * child and reads them back, so Start() has to come before Wait(). The destructor waits for a
 * child that is still unreaped, then removes the files.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "TempFolder.h"

namespace orvo::test {
namespace {

std::string TempFile(const char* name) {
    std::string pattern = "/tmp/orvo-cli-" + std::string(name) + "-XXXXXX";
    // mkstemp writes the chosen name over the X characters in place, so `pattern` is the real path
    // afterwards. The empty file stays for the child to open.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    return pattern;
}

}  // namespace

ProgramRun::ProgramRun(std::vector<std::string> args, RunOptions options)
    : args_(std::move(args)), options_(std::move(options)) {
    args_.insert(args_.begin(), ORVO_CONVERT_PATH);
    outPath_ = TempFile("out");
    errPath_ = TempFile("err");
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0) Wait();
    ::unlink(outPath_.c_str());
    ::unlink(errPath_.c_str());
}

void ProgramRun::Start() {
    std::vector<char*> argv;
    // The pointers refer into `args_`, which must stay unchanged until exec. The array is built
    // before the fork so that the child need not allocate.
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    int slave = -1;
    if (!options_.terminalInput.empty() &&
        ::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ > 0) {
        if (slave >= 0) {
            ::close(slave);
            const std::string& input = options_.terminalInput;
            if (::write(master_, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
                throw std::runtime_error("cannot type into the terminal");
        }
        return;
    }
    // Child: only async-signal-safe calls and exec from here.
    ::setsid();
    // Only a session leader without a controlling terminal can acquire one, hence setsid() first.
    if (slave >= 0) ::ioctl(slave, TIOCSCTTY, 0);
    int in = slave >= 0 ? slave : ::open("/dev/null", O_RDONLY);
    int out = options_.outputTo.empty() ? ::open(outPath_.c_str(), O_WRONLY | O_TRUNC)
                                        : ::open(options_.outputTo.c_str(), O_WRONLY);
    // Opened before privileges are dropped: mkstemp makes files only their owner can access, so
    // the unprivileged user could not open them.
    int err = ::open(errPath_.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!options_.tmpdir.empty()) ::setenv("TMPDIR", options_.tmpdir.c_str(), 1);
    if (options_.asNobody && ::geteuid() == 0) {
        // The user id goes last, because once it is given up the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(kCannotDropPrivileges);
    }
    if (options_.asNobody && !options_.mustNotWrite.empty() &&
        ::access(options_.mustNotWrite.c_str(), W_OK) == 0)
        ::_exit(kStillWritable);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

bool ProgramRun::Ended() {
    // A child can be reaped only once, so the status is stored here for Wait() to use. With
    // WNOHANG, waitpid returns 0 while the child is running.
    if (!ended_ && pid_ > 0) ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return ended_;
}

RunResult ProgramRun::Wait() {
    RunResult result;
    int status = status_;
    if (!ended_) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Clearing the id keeps the destructor from waiting a second time.
    pid_ = -1;
    ended_ = false;
    // A program killed by a signal keeps the default status of -1.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = ReadFile(outPath_);
    result.err = ReadFile(errPath_);
    if (master_ >= 0) {
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
            result.terminal.append(buffer, static_cast<std::size_t>(n));
        ::close(master_);
        master_ = -1;
    }
    return result;
}

RunResult RunProgram(std::vector<std::string> args, RunOptions options) {
    ProgramRun run(std::move(args), std::move(options));
    run.Start();
    return run.Wait();
}

}  // namespace orvo::test
