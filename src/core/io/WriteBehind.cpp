/*
 * Push sorts changes by folder into lane queues, and each lane's thread takes its whole queue as a
 * batch and runs it with the mutex released. That one mutex guards the queues, flags and failures
 * of all lanes. A failure pauses its lane; Wait hands it out, and the Wait after that sets the
 * lane going again.
 */
#include "core/io/WriteBehind.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/base/PathOps.h"
#include "core/base/WorkerThreadStart.h"

namespace orvo {

// Zero or negative `lanes` gives one lane. The vector is never resized, because the threads hold
// references into it.
CWriteBehind::CWriteBehind(MakeChange make, int lanes)
    : make_(std::move(make)), lanes_(static_cast<std::size_t>(std::max(lanes, 1))) {
    for (Lane& lane : lanes_)
        lane.thread = std::thread([this, &lane] {
            RunWorkerThreadStart();
            Work(lane);
        });
}

CWriteBehind::~CWriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // A batch already taken still runs to its end or first failure, as Work looks at stop_
        // only between batches.
        for (Lane& lane : lanes_) lane.queue.clear();
    }
    for (Lane& lane : lanes_) {
        lane.workReady.notify_one();
        lane.thread.join();
    }
}

void CWriteBehind::Push(PendingChange change) {
    // Folders take the lanes in turn as they come, so that the lanes get even shares.
    std::size_t index = 0;
    if (lanes_.size() > 1) {
        // The size is read before the insertion: with 3 lanes, new folders get lanes 0, 1, 2, 0.
        const auto [it, added] = laneOf_.try_emplace(std::string(FolderPartOf(change.path)),
                                                     laneOf_.size() % lanes_.size());
        index = it->second;
    }
    Lane& lane = lanes_[index];
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Otherwise no wake is needed: a busy lane checks its queue again before it sleeps, and
        // Wait wakes a paused one.
        wake = lane.queue.empty() && !lane.busy && !lane.paused;
        lane.queue.push_back(std::move(change));
    }
    if (wake) lane.workReady.notify_one();
}

bool CWriteBehind::Settled() const {
    return std::all_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) {
        return lane.paused || (lane.queue.empty() && !lane.busy);
    });
}

std::optional<CWriteBehind::Failure> CWriteBehind::Wait() {
    std::unique_lock lock(mutex_);
    // A lane whose failure was returned by an earlier Wait goes on now.
    for (Lane& lane : lanes_) {
        if (lane.paused && !lane.failure) {
            lane.paused = false;
            lane.workReady.notify_one();
        }
    }
    settled_.wait(lock, [this] { return Settled(); });
    for (Lane& lane : lanes_) {
        // The exchange empties the failure but leaves `paused` set, which is how the next Wait
        // knows to resume this lane.
        if (lane.failure) return std::exchange(lane.failure, std::nullopt);
    }
    return std::nullopt;
}

void CWriteBehind::Drop() {
    std::lock_guard lock(mutex_);
    for (Lane& lane : lanes_) {
        lane.queue.clear();
        // The lane stays paused, so later pushes to it run only from the next Wait.
        lane.failure.reset();
    }
}

void CWriteBehind::Work(Lane& lane) {
    std::vector<PendingChange> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        lane.workReady.wait(lock, [&] { return stop_ || (!lane.queue.empty() && !lane.paused); });
        if (stop_) return;
        // Take what is queued in one go; the pushing thread goes on filling the queue.
        batch.assign(std::make_move_iterator(lane.queue.begin()),
                     std::make_move_iterator(lane.queue.end()));
        lane.queue.clear();
        // Keeps Settled false while the queue is empty but the batch is still running.
        lane.busy = true;
        lock.unlock();
        std::size_t done = 0;
        int error = 0;
        // If change 2 of 5 fails, 0 and 1 are made, 2 becomes the failure, and 3 and 4 return to
        // the queue.
        for (; done < batch.size(); ++done) {
            if ((error = make_(batch[done])) != 0) break;
        }
        lock.lock();
        lane.busy = false;
        if (error) {
            // The failed change leaves the lane; the rest wait in front of anything pushed since.
            lane.failure = Failure{std::move(batch[done]), error};
            lane.queue.insert(lane.queue.begin(), std::make_move_iterator(batch.begin() + done + 1),
                              std::make_move_iterator(batch.end()));
            lane.paused = true;
        }
        batch.clear();
        if (error || lane.queue.empty()) settled_.notify_all();
    }
}

}  // namespace orvo
