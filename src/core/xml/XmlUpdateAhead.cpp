/*
 * Reads an XML file on the caller's thread, parses it and works out its update on a second one,
 * and writes the new bytes only after comparing the file with those first read. Read and Launch
 * set the thread going; Work then stops twice, first until Hand passes a handler and again until
 * Release lets it free the tree. While a thread runs, the flags behind those waits change under
 * mutex_ with a notify on progress_; Wait clears them once it has joined. After Finish or Drop a
 * new round can begin.
 */
#include "core/xml/XmlUpdateAhead.h"

#include "core/base/WorkerThreadStart.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {

CXmlUpdateAhead::~CXmlUpdateAhead() {
    Drop();
}

void CXmlUpdateAhead::Drop() noexcept {
    // A parse that was never started still waits for a handler; without this null the join in Wait
    // would not return.
    if (prepared_ && !started_) Hand(nullptr);
    Wait();
    prepared_ = false;
    started_ = false;
}

void CXmlUpdateAhead::Wait() noexcept {
    if (thread_.joinable()) {
        Release();
        thread_.join();
    }
    handOver_ = false;
    handler_ = nullptr;
    done_ = false;
    released_ = false;
}

void CXmlUpdateAhead::Release() noexcept {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    progress_.notify_all();
}

// Does not join: once done_ is set the thread has only its tree left to free, so the caller can
// read updated_, result_ and worked_ meanwhile.
void CXmlUpdateAhead::TakeResult() noexcept {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [this] { return done_; });
    }
    Release();
}

void CXmlUpdateAhead::Hand(CXmlFileHandler* handler) noexcept {
    {
        std::lock_guard lock(mutex_);
        handler_ = handler;
        handOver_ = true;
    }
    progress_.notify_all();
}

bool CXmlUpdateAhead::Read(IFileSystem& fs, const std::string& path) noexcept {
    Wait();  // a thread still freeing an earlier tree
    try {
        path_ = path;
        XmlResult read;
        if (ReadXmlBytes(fs, path, original_, read)) return true;
    } catch (...) {
        // No memory for the copy of the file: the caller updates the file itself.
    }
    path_.clear();
    original_.clear();
    return false;
}

void CXmlUpdateAhead::Work() noexcept {
    const XmlDocument doc = ParseForUpdate(path_, original_, result_);
    CXmlFileHandler* handler = nullptr;
    {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [this] { return handOver_; });
        handler = handler_;
    }
    worked_ = handler && WorkOutXmlUpdate(doc, *handler, updated_, result_);
    std::unique_lock lock(mutex_);
    done_ = true;
    progress_.notify_all();
    // The tree is freed once the caller has taken the result, while it writes it.
    progress_.wait(lock, [this] { return released_; });
}

bool CXmlUpdateAhead::Launch() noexcept {
#if ORVO_UPDATE_AHEAD_ON_CALLER
    return true;  // Start works on the caller
#else
    try {
        thread_ = std::thread([this] {
            RunWorkerThreadStart();
            Work();
        });
        return true;
    } catch (...) {
        // No thread: the caller updates the file itself.
        path_.clear();
        original_.clear();
        return false;
    }
#endif
}

bool CXmlUpdateAhead::Prepare(IFileSystem& fs, const std::string& path) noexcept {
    if (prepared_ || started_) return false;
    if (!Read(fs, path) || !Launch()) return false;
    prepared_ = true;
    return true;
}

bool CXmlUpdateAhead::Start(IFileSystem& fs, const std::string& path,
                            CXmlFileHandler& handler) noexcept {
    if (started_) return false;
    if (prepared_ && path != path_) {
        Hand(nullptr);
        Wait();
        prepared_ = false;
    }
    if (!prepared_ && (!Read(fs, path) || !Launch())) return false;
    // Has to follow Read, whose Wait clears handOver_ and handler_; handed over earlier, the
    // handler would be lost.
    Hand(&handler);
#if ORVO_UPDATE_AHEAD_ON_CALLER
    released_ = true;  // the tree is freed as Work returns
    // Both waits in Work pass at once because handOver_ and released_ are already set; otherwise
    // the caller would wait for itself.
    Work();
#endif
    started_ = true;
    return true;
}

CXmlUpdateAhead::Outcome CXmlUpdateAhead::Finish(IFileSystem& fs, const std::string& path,
                                                 XmlResult* result) noexcept {
    if (!started_) return Outcome::Stale;
    TakeResult();
    // Cleared before the outcome is known, so Prepare or Start can be called again even after
    // Stale.
    started_ = false;
    prepared_ = false;
    if (path != path_) return Outcome::Stale;
    try {
        if (!FileHoldsExactly(fs, path, original_)) return Outcome::Stale;
    } catch (...) {
        return Outcome::Stale;
    }
    XmlResult local;
    XmlResult& out = result ? *result : local;
    out = std::move(result_);
    if (!worked_) return Outcome::Failed;
    return WriteUpdate(fs, path, updated_, out) ? Outcome::Written : Outcome::Failed;
}

}  // namespace orvo
