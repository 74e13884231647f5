// Changes to files made on threads of their own (lanes), so that the thread which works them
// out goes on meanwhile and the changes of different folders run side by side: a conversion's
// thousands of renames cost the kernel more than deciding them costs the program.
//
// A folder's changes are made one after another in the order they were pushed, by one lane at
// a time, so every folder sees exactly the sequence it would see if the pushing thread made
// the changes itself; only changes of different folders may overlap. The folders take the
// lanes in turn as they first come (their home lane); a folder waiting while its home lane is
// busy with another goes to an idle lane, so no lane runs alone at the end while another
// lane's folders wait. The first change that fails stops its lane, holding its folder: the
// folder's later changes wait until the caller has dealt with it (Wait again) or drops them
// (Drop); other folders go on. Only Wait lets the caller use the file system again: it
// returns when every lane is idle or stopped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/StringMap.h"
#include "core/sys/PendingChange.h"

namespace orvo {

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
    struct Folder {
        std::deque<PendingChange> queue;
        std::size_t home = 0;  // the lane it goes to first
        bool held = false;     // a lane makes its changes, or stopped at one that failed
        bool ready = false;    // in ready_
    };
    struct Lane {
        Folder* held = nullptr;          // the folder it works on
        std::optional<Failure> failure;  // not yet returned by Wait
        bool busy = false;               // the lane's thread holds changes taken from a queue
        bool paused = false;             // after a failure, until the Wait after its return
        std::thread thread;
    };

    void Work(std::size_t index);
    // A ready folder for the lane: its own first, else one whose home lane is busy or stopped.
    // Caller holds mutex_.
    Folder* Pick(std::size_t index);
    void Release(Lane& lane);  // caller holds mutex_
    bool Settled() const;      // every lane idle or stopped; caller holds mutex_

    MakeChange make_;
    std::mutex mutex_;
    std::condition_variable workReady_;  // a folder is ready, or a lane may take another's
    std::condition_variable settled_;    // a lane ran out of work, or a change failed
    std::vector<Lane> lanes_;
    StringMap<Folder> folders_;  // by folder
    std::deque<Folder*> ready_;  // folders with changes queued and no lane, in turn
    bool stop_ = false;
};

}  // namespace orvo
