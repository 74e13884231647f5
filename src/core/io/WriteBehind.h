// Changes to files made in order on a thread of their own, so that the thread which works
// them out goes on meanwhile: a conversion's thousands of renames cost the kernel more than
// deciding them costs the program.
//
// The changes run one after another in the order they were pushed, never side by side, so the
// file system sees exactly the sequence it would see if the pushing thread made them itself.
// The first change that fails stops the run: the ones after it wait until the caller has dealt
// with it (Wait again) or drops them (Drop). The file system the changes use must not be used
// by another thread until Wait has returned.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvo {

// One change to a file.
struct PendingChange {
    enum class Kind { Rename, Delete };
    Kind kind = Kind::Rename;
    std::string path;   // the file renamed or deleted, as found on disk
    std::string to;     // the new name of a rename
    std::string named;  // `path` as the caller named it, for its messages
};

class CWriteBehind {
public:
    struct Failure {
        PendingChange change;
        int error = 0;
    };

    // `make` makes one change and returns 0 or an errno; it runs on the worker thread.
    using MakeChange = std::function<int(const PendingChange&)>;
    explicit CWriteBehind(MakeChange make);
    // Drops what is still queued and waits for what the worker has taken; meant for after Wait.
    ~CWriteBehind();
    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;

    void Push(PendingChange change);
    // Lets every pushed change run and waits for them: nothing when all succeeded, else the
    // first that failed (taken out of the queue; the changes after it wait for the next Wait).
    std::optional<Failure> Wait();
    // Forgets the changes that have not run.
    void Drop();

private:
    void Work();

    MakeChange make_;
    std::mutex mutex_;
    std::condition_variable workReady_;  // something to run, or the end
    std::condition_variable settled_;    // the queue ran out, or a change failed
    std::deque<PendingChange> queue_;
    std::optional<Failure> failure_;
    bool busy_ = false;    // the worker holds changes taken from the queue
    bool paused_ = false;  // after a failure, until the next Wait
    bool idle_ = false;    // the worker waits for workReady_
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace orvo
