// What the file system tells of many files, asked on a thread of its own while the caller
// goes on: a stat costs about a microsecond, nearly all of it the system call, and loading
// looks at every one of tens of thousands of files while it parses the file that lists them.
// Files go in batches, each looked at on a thread started for it; the caller's thread looks
// at a batch itself when no thread can be started.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "core/io/FileSystem.h"

namespace orvo {

class CStatBehind {
public:
    explicit CStatBehind(IFileSystem& fs) : fs_(fs) {}
    ~CStatBehind();  // waits for the batches under way
    CStatBehind(const CStatBehind&) = delete;
    CStatBehind& operator=(const CStatBehind&) = delete;

    // Adds a file. `known`, when its type is not None, is what the caller's own Stat told:
    // the file is not looked at again.
    void Add(std::string path, const FileStat& known = {});
    // Every file added since the last Take, in order, each with its stat. Waits for them.
    std::vector<StatOfFile> Take();

private:
    void Send();

    IFileSystem& fs_;
    std::vector<StatOfFile> batch_;
    std::vector<std::future<std::vector<StatOfFile>>> sent_;
};

}  // namespace orvo
