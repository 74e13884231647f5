// Changes to files made on threads of their own (lanes), so that the thread which works them
// out goes on meanwhile and the changes of different folders run side by side: a conversion's
// thousands of renames cost the kernel more than deciding them costs the program.
//
// Each change goes to the lane of its folder, and a lane makes its changes one after another
// in the order they were pushed, so every folder sees exactly the sequence it would see if the
// pushing thread made the changes itself; only changes of different folders may overlap. The
// first change that fails stops its lane: the ones after it wait until the caller has dealt
// with it (Wait again) or drops them (Drop). Only Wait lets the caller use the file system
// again: it returns when every lane is idle or stopped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvo {

// One change to a file.
struct PendingChange {
    enum class Kind { Rename, Delete };
    Kind kind = Kind::Rename;
    std::string path;   // the file renamed or deleted, as found on disk
    std::string to;     // the new name of a rename, in the same folder
    std::string named;  // `path` as the caller named it, for its messages
};

class CWriteBehind {
public:
    struct Failure {
        PendingChange change;
        int error = 0;
    };

    // `make` makes one change and returns 0 or an errno; it runs on the lanes' threads, on
    // several at once when `lanes` > 1.
    using MakeChange = std::function<int(const PendingChange&)>;
    CWriteBehind(MakeChange make, int lanes);
    // Drops what is still queued and waits for what the lanes have taken; meant for after Wait.
    ~CWriteBehind();
    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;

    // Called from one thread only (the one that works the changes out).
    void Push(PendingChange change);
    // Lets every pushed change run and waits until no lane is busy: nothing when all
    // succeeded, else one that failed (taken out of its lane, whose later changes wait for the
    // next Wait; another lane's failure comes with the next Wait).
    std::optional<Failure> Wait();
    // Forgets the changes that have not run, and failures not yet returned.
    void Drop();

private:
    struct Lane {
        std::deque<PendingChange> queue;
        std::optional<Failure> failure;  // not yet returned by Wait
        bool busy = false;               // the lane's thread holds changes taken from the queue
        bool paused = false;             // after a failure, until the Wait after its return
        std::condition_variable workReady;
        std::thread thread;
    };

    void Work(Lane& lane);
    bool Settled() const;  // every lane idle or stopped; caller holds mutex_

    MakeChange make_;
    std::mutex mutex_;
    std::condition_variable settled_;  // a lane ran out of work, or a change failed
    std::vector<Lane> lanes_;
    std::unordered_map<std::string, std::size_t> laneOf_;  // by folder; the pushing thread's
    bool stop_ = false;
};

}  // namespace orvo
