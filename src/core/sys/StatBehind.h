// What the file system tells of many files, asked on other threads while the caller goes on:
// a stat costs about a microsecond, nearly all of it the system call, and loading looks at
// every one of tens of thousands of files while it parses the file that lists them. Files go
// in batches, each looked at on a thread started for it (the caller's own when none can be);
// a batch keeps its names in one buffer, so adding a file costs the caller no allocation.
#pragma once

#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo {

class CStatBehind {
public:
    explicit CStatBehind(IFileSystem& fs) : fs_(fs) {}
    ~CStatBehind();  // waits for the batches under way
    CStatBehind(const CStatBehind&) = delete;
    CStatBehind& operator=(const CStatBehind&) = delete;

    // Adds a file. `known`, when its type is not None, is what the caller's own Stat told:
    // the file is not looked at again.
    void Add(std::string_view path, const FileStat& known = {});
    // What Stat told of each file added since the last Take, in order (type None where it
    // failed). Waits for them.
    std::vector<FileStat> Take();

private:
    struct Batch {
        std::string names;              // the paths, one after another
        std::vector<std::size_t> ends;  // where each path ends in `names`
        std::vector<FileStat> stats;    // one a path
    };
    void Send();
    // Fills in the stats the batch does not know yet, and hands them over.
    static std::vector<FileStat> LookAt(IFileSystem& fs, Batch& batch);

    IFileSystem& fs_;
    Batch batch_;
    std::vector<std::future<std::vector<FileStat>>> sent_;
};

}  // namespace orvo
