// An update of one XML file worked out on a second thread while the caller does other work,
// and written afterwards only if the file still holds the bytes it was worked out from.
//
//   CXmlUpdateAhead ahead;
//   ahead.Prepare(fs, path);          // optional: reads the file here, parses it there
//   ... work that does not need the handler yet (loading the rows the handler reads) ...
//   ahead.Start(fs, path, handler);   // walks and serializes there (reads and parses first
//                                     // unless prepared for this path)
//   ... work that touches neither the file, nor the handler, nor anything the handler reads ...
//   switch (ahead.Finish(fs, path, &result)) { ... }
//
// The outcome of Finish is the one UpdateXmlFile(fs, path, handler) would have had at that
// moment, except that it reports Stale instead of deciding when the file changed meanwhile
// (since Prepare, when it was prepared), could not be read again, or the work never started;
// the caller then runs the update itself with a fresh handler. All file-system calls are made
// on the caller's thread.
//
// Built with ORVO_UPDATE_AHEAD_ON_CALLER (the fuzzing build), Prepare only reads and Start
// does all the work itself before it returns; the outcomes are the same.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/sys/FileSystem.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlFileHandler.h"

namespace orvo {

class CXmlUpdateAhead {
public:
    enum class Outcome {
        Written,  // the worked-out bytes were saved
        Failed,   // the parse, walk, serialization or write failed; the file is untouched
        Stale,    // nothing was written: run the update afresh
    };

    CXmlUpdateAhead() = default;
    // Lets a prepared parse go unused and waits for the thread, if one runs.
    ~CXmlUpdateAhead();
    CXmlUpdateAhead(const CXmlUpdateAhead&) = delete;
    CXmlUpdateAhead& operator=(const CXmlUpdateAhead&) = delete;

    // Reads `path` and starts parsing it; the thread then waits for Start. False, with nothing
    // started, when the file cannot be read, no thread can be started, or it was called before.
    bool Prepare(IFileSystem& fs, const std::string& path) noexcept;

    // The bytes Prepare read from `path`, while its parse waits for Start (null otherwise);
    // they stay as they are until Start, Drop or the end of this object.
    const std::string* PreparedBytes(const std::string& path) const noexcept {
        return prepared_ && !started_ && path == path_ ? &original_ : nullptr;
    }

    // Starts the work on `handler`, which belongs to the thread until Finish returns or this
    // object is destroyed: on the parse Prepare made when it was for `path`, else on the file
    // read now (a parse prepared for another path is dropped). False, with nothing started,
    // when the file cannot be read, no thread can be started, or it was called before.
    bool Start(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler) noexcept;

    // Waits for the work. Writes it to `path` when that is the path given to Start and the file
    // holds exactly the bytes read then. `result`, when given, receives why a call failed.
    Outcome Finish(IFileSystem& fs, const std::string& path, XmlResult* result = nullptr) noexcept;

    // Waits for the work and lets it go unused; the handler is free again.
    void Drop() noexcept;

private:
    bool Read(IFileSystem& fs, const std::string& path) noexcept;
    bool Launch() noexcept;  // starts the thread on what Read read
    void Work() noexcept;    // parses, waits for a handler, works the update out
    void Hand(CXmlFileHandler* handler) noexcept;  // null: the parse goes unused
    void Wait() noexcept;                          // releases and joins the thread
    void TakeResult() noexcept;                    // waits for the work, then releases the thread
    void Release() noexcept;                       // lets the thread free its tree and end

    std::thread thread_;
    bool prepared_ = false;  // Prepare read the file and started the parse
    bool started_ = false;   // Start handed over a handler
    std::string path_;
    std::string original_;
    std::string updated_;
    XmlResult result_;
    bool worked_ = false;

    std::mutex mutex_;
    std::condition_variable progress_;  // any of the flags below changed
    bool handOver_ = false;             // set by Hand; the thread waits for it after the parse
    CXmlFileHandler* handler_ = nullptr;
    bool done_ = false;      // set by the thread once updated_, result_ and worked_ hold its work
    bool released_ = false;  // set by the caller once it took them; the thread then ends
};

}  // namespace orvo
