// An update of one XML file worked out on a second thread while the caller does other work,
// and written afterwards only if the file still holds the bytes it was worked out from.
//
//   CXmlUpdateAhead ahead;
//   ahead.Start(fs, path, handler);   // reads the file here, then parses, walks, serializes
//   ... work that touches neither the file, nor the handler, nor anything the handler reads ...
//   switch (ahead.Finish(fs, path, &result)) { ... }
//
// The outcome of Finish is the one UpdateXmlFile(fs, path, handler) would have had at that
// moment, except that it reports Stale instead of deciding when the file changed meanwhile,
// could not be read again, or the work never started; the caller then runs the update itself
// with a fresh handler. All file-system calls are made on the caller's thread.
//
// Built with ORVO_UPDATE_AHEAD_ON_CALLER (the fuzzing build), Start does the work itself
// before it returns; the outcomes are the same.
#pragma once

#include <string>
#include <thread>

#include "core/io/FileSystem.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlFileHandler.h"

namespace orvo {

class CXmlUpdateAhead {
public:
    enum class Outcome {
        Written,  // the worked-out bytes were saved
        Failed,   // the walk, serialization or write failed; the file is untouched
        Stale,    // nothing was written: run the update afresh
    };

    CXmlUpdateAhead() = default;
    // Waits for the thread, if one runs.
    ~CXmlUpdateAhead();
    CXmlUpdateAhead(const CXmlUpdateAhead&) = delete;
    CXmlUpdateAhead& operator=(const CXmlUpdateAhead&) = delete;

    // Reads `path` and starts the work on `handler`, which belongs to the thread until Finish
    // returns or this object is destroyed. False, with nothing started, when the file cannot be
    // read or no thread can be started.
    bool Start(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler) noexcept;

    // Waits for the work. Writes it to `path` when that is the path given to Start and the file
    // holds exactly the bytes read then. `result`, when given, receives why a call failed.
    Outcome Finish(IFileSystem& fs, const std::string& path, XmlResult* result = nullptr) noexcept;

private:
    void Wait() noexcept;

    std::thread thread_;
    bool started_ = false;
    std::string path_;
    std::string original_;
    std::string updated_;
    XmlResult result_;
    bool worked_ = false;
};

}  // namespace orvo
