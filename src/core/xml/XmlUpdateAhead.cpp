#include "core/xml/XmlUpdateAhead.h"

#include "core/xml/XmlDrivers.h"

namespace orvo {

CXmlUpdateAhead::~CXmlUpdateAhead() {
    Wait();
}

void CXmlUpdateAhead::Wait() noexcept {
    if (thread_.joinable()) thread_.join();
}

bool CXmlUpdateAhead::Start(IFileSystem& fs, const std::string& path,
                            CXmlFileHandler& handler) noexcept {
    if (started_) return false;
    try {
        path_ = path;
        XmlResult read;
        if (!ReadXmlBytes(fs, path, original_, read)) {
            original_.clear();
            path_.clear();
            return false;
        }
#if ORVO_UPDATE_AHEAD_ON_CALLER
        worked_ = WorkOutXmlUpdate(path_, original_, handler, updated_, result_);
#else
        thread_ = std::thread([this, &handler] {
            worked_ = WorkOutXmlUpdate(path_, original_, handler, updated_, result_);
        });
#endif
        started_ = true;
        return true;
    } catch (...) {
        // No memory for the copy of the file, or no thread: the caller updates the file itself.
        path_.clear();
        original_.clear();
        return false;
    }
}

CXmlUpdateAhead::Outcome CXmlUpdateAhead::Finish(IFileSystem& fs, const std::string& path,
                                                 XmlResult* result) noexcept {
    if (!started_) return Outcome::Stale;
    Wait();
    started_ = false;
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
