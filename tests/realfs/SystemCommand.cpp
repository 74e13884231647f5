/*
 * Runs system programs for the tests and watches the processes they leave behind. RunCommand finds
 * the program with FindProgram, sends its output and errors to a temporary file and polls until it
 * exits or the time is up. As the output is read from a file afterwards and not drained from a
 * pipe, a daemon that keeps it open can't hold the caller up. ProcessesWithArgument and
 * WaitUntilGone read /proc, so they also work for processes that aren't children of this one.
 */
#include "SystemCommand.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace orvo::test {
namespace {

// stat follows links, so a link to a program counts. The regular-file test is needed because
// access also grants X_OK on a folder that may be searched.
bool Executable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A file that can't be opened gives an empty string; the /proc readers count on this when a
// process ends under them.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return Executable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    // The fixed folders come after PATH, so PATH wins. An unset PATH leaves an empty first entry,
    // which the loop skips.
    std::string folders = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream in(folders);
    for (std::string folder; std::getline(in, folder, ':');) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (Executable(candidate)) return candidate;
    }
    return {};
}

CommandResult RunCommand(std::vector<std::string> argv, std::chrono::seconds timeout) {
    CommandResult result;
    const std::string program = FindProgram(argv.at(0));
    if (program.empty()) {
        result.output = argv[0] + ": not found";
        return result;
    }
    argv[0] = program;
    std::string outPath = "/tmp/orvo-realfs-cmd-XXXXXX";
    const int outFd = ::mkstemp(outPath.data());
    if (outFd < 0) {
        result.output = "mkstemp failed";
        return result;
    }
    // Built before fork, because allocating memory is not async-signal-safe in the child. The
    // pointers stay valid as argv isn't touched again.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Child: only async-signal-safe calls and exec from here.
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(outFd);
    if (pid < 0) {
        ::unlink(outPath.c_str());
        result.output = "fork failed";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Keeps a killed program from being read as one that exited: result.status stays -1
            // and the note is added to the output.
            done = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.output = ReadAll(outPath);
    ::unlink(outPath.c_str());
    if (done == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (done < 0) result.output += "\n(killed after " + std::to_string(timeout.count()) + " s)";
    return result;
}

std::vector<pid_t> ProcessesWithArgument(const std::string& argument) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Skips names that aren't wholly a number, such as "self".
        if (pid <= 0 || *end != '\0') continue;
        const std::string cmdline = ReadAll("/proc/" + std::string(e->d_name) + "/cmdline");
        std::istringstream words(cmdline);
        for (std::string word; std::getline(words, word, '\0');) {
            if (word == argument) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}

bool WaitUntilGone(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A daemon is not this process's child: once it ends it may stay a zombie until whoever
    // adopted it reaps it.
    const auto alive = [pid] {
        const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
        // The text looks like "42 (a) b) S 1". The name may hold brackets itself, so the last one
        // is taken; the state letter stands two characters on.
        const std::size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
    };
    while (alive()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace orvo::test
