#include "core/io/WriteBehind.h"

#include <utility>
#include <vector>

namespace orvo {

CWriteBehind::CWriteBehind(MakeChange make) : make_(std::move(make)) {
    worker_ = std::thread([this] { Work(); });
}

CWriteBehind::~CWriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    workReady_.notify_one();
    worker_.join();
}

void CWriteBehind::Push(PendingChange change) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(change));
        wake = idle_ && !paused_;
    }
    if (wake) workReady_.notify_one();
}

std::optional<CWriteBehind::Failure> CWriteBehind::Wait() {
    std::unique_lock lock(mutex_);
    if (failure_) return std::exchange(failure_, std::nullopt);
    paused_ = false;
    workReady_.notify_one();
    settled_.wait(lock, [this] { return failure_ || (queue_.empty() && !busy_); });
    return std::exchange(failure_, std::nullopt);
}

void CWriteBehind::Drop() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void CWriteBehind::Work() {
    std::vector<PendingChange> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        idle_ = true;
        workReady_.wait(lock, [this] { return stop_ || (!queue_.empty() && !paused_); });
        idle_ = false;
        if (stop_) return;
        // Take what is queued in one go; the pushing thread goes on filling the queue.
        batch.assign(std::make_move_iterator(queue_.begin()),
                     std::make_move_iterator(queue_.end()));
        queue_.clear();
        busy_ = true;
        lock.unlock();
        std::size_t done = 0;
        int error = 0;
        for (; done < batch.size(); ++done) {
            if ((error = make_(batch[done])) != 0) break;
        }
        lock.lock();
        busy_ = false;
        if (error) {
            // The failed change leaves the run; the rest wait in front of anything pushed since.
            failure_ = Failure{std::move(batch[done]), error};
            queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin() + done + 1),
                          std::make_move_iterator(batch.end()));
            paused_ = true;
        }
        batch.clear();
        if (error || queue_.empty()) settled_.notify_one();
    }
}

}  // namespace orvo
