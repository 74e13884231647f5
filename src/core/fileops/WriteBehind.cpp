#include "core/fileops/WriteBehind.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/base/PathOps.h"

namespace orvo {

CWriteBehind::CWriteBehind(MakeChange make, int lanes)
    : make_(std::move(make)), lanes_(static_cast<std::size_t>(std::max(lanes, 1))) {
    for (std::size_t index = 0; index < lanes_.size(); ++index)
        lanes_[index].thread = std::thread([this, index] { Work(index); });
}

CWriteBehind::~CWriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ready_.clear();
        for (auto& [name, folder] : folders_) folder.queue.clear();
    }
    workReady_.notify_all();
    for (Lane& lane : lanes_) lane.thread.join();
}

void CWriteBehind::Push(PendingChange change) {
    const std::string_view name = FolderPartOf(change.path);
    bool ready = false;
    {
        std::lock_guard lock(mutex_);
        auto it = folders_.find(name);
        if (it == folders_.end()) {
            const std::size_t home = folders_.size() % lanes_.size();
            it = folders_.emplace(std::string(name), Folder{}).first;
            it->second.home = home;
        }
        Folder& folder = it->second;
        folder.queue.push_back(std::move(change));
        ready = !folder.held && !folder.ready;
        if (ready) {
            folder.ready = true;
            ready_.push_back(&folder);
        }
    }
    if (ready) workReady_.notify_all();
}

CWriteBehind::Folder* CWriteBehind::Pick(std::size_t index) {
    auto pick = ready_.end();
    for (auto it = ready_.begin(); it != ready_.end() && pick == ready_.end(); ++it)
        if ((*it)->home == index) pick = it;
    for (auto it = ready_.begin(); it != ready_.end() && pick == ready_.end(); ++it) {
        const Lane& home = lanes_[(*it)->home];
        if (home.busy || home.paused) pick = it;
    }
    if (pick == ready_.end()) return nullptr;
    Folder* folder = *pick;
    ready_.erase(pick);
    folder->ready = false;
    folder->held = true;
    return folder;
}

void CWriteBehind::Release(Lane& lane) {
    Folder* folder = std::exchange(lane.held, nullptr);
    folder->held = false;
    if (!folder->queue.empty()) {  // changes pushed since (an unpaused lane's folder: none left)
        folder->ready = true;
        ready_.push_front(folder);
    }
}

bool CWriteBehind::Settled() const {
    // A lane that goes on holds its folder until it has run out of changes.
    const bool anyWorking = std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) {
        return lane.busy || (lane.held && !lane.paused);
    });
    const bool allPaused =
        std::all_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.paused; });
    return !anyWorking && (ready_.empty() || allPaused);
}

std::optional<CWriteBehind::Failure> CWriteBehind::Wait() {
    std::unique_lock lock(mutex_);
    // A lane whose failure was returned by an earlier Wait goes on now.
    bool resumed = false;
    for (Lane& lane : lanes_) {
        if (lane.paused && !lane.failure) {
            lane.paused = false;
            resumed = true;
        }
    }
    if (resumed) workReady_.notify_all();
    settled_.wait(lock, [this] { return Settled(); });
    for (Lane& lane : lanes_) {
        if (lane.failure) return std::exchange(lane.failure, std::nullopt);
    }
    return std::nullopt;
}

void CWriteBehind::Drop() {
    std::lock_guard lock(mutex_);
    for (Folder* folder : ready_) folder->ready = false;
    ready_.clear();
    for (auto& [name, folder] : folders_) folder.queue.clear();
    for (Lane& lane : lanes_) lane.failure.reset();
}

void CWriteBehind::Work(std::size_t index) {
    Lane& lane = lanes_[index];
    std::vector<PendingChange> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [&] {
            if (stop_) return true;
            if (lane.paused) return false;
            return lane.held || (lane.held = Pick(index)) != nullptr;
        });
        if (stop_) return;
        Folder& folder = *lane.held;
        if (folder.queue.empty()) {
            Release(lane);
            settled_.notify_all();
            continue;
        }
        // Take what is queued in one go; the pushing thread goes on filling the queue.
        batch.assign(std::make_move_iterator(folder.queue.begin()),
                     std::make_move_iterator(folder.queue.end()));
        folder.queue.clear();
        lane.busy = true;
        if (!ready_.empty()) workReady_.notify_all();  // this lane's folders may go elsewhere
        lock.unlock();
        std::size_t done = 0;
        int error = 0;
        for (; done < batch.size(); ++done)
            if ((error = make_(batch[done])) != 0) break;
        lock.lock();
        lane.busy = false;
        if (error) {
            // The failed change leaves the folder; the rest wait in front of anything pushed
            // since, and the folder stays with the stopped lane.
            lane.failure = Failure{std::move(batch[done]), error};
            folder.queue.insert(folder.queue.begin(),
                                std::make_move_iterator(batch.begin() + done + 1),
                                std::make_move_iterator(batch.end()));
            lane.paused = true;
            if (!ready_.empty()) workReady_.notify_all();
        } else if (folder.queue.empty()) {
            Release(lane);
        }  // else: changes pushed meanwhile; the lane goes on with them
        batch.clear();
        if (error || Settled()) settled_.notify_all();
    }
}

}  // namespace orvo
