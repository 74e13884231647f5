// What the parts of the medium check share: the medium, its file system and the report the
// findings go to. Internal to the check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/operations/MediumCheck.h"

namespace orvo {

struct CheckContext {
    IFileSystem& fs;
    std::string root;  // the medium folder, ending in "/"
    MediumCheckReport& report;

    void Error(const char* code, std::string file, long line, std::string message) {
        Add(FindingSeverity::Error, code, std::move(file), line, std::move(message));
    }
    void Warning(const char* code, std::string file, long line, std::string message) {
        Add(FindingSeverity::Warning, code, std::move(file), line, std::move(message));
    }
    // `count` findings of `code` in `file` that were counted but not made.
    void Omitted(FindingSeverity severity, const char* code, const std::string& file,
                 std::size_t count);
    // Words the findings that stand for those left out. Called once, at the end.
    void Finish();

    // Per code and file: how many findings were kept, and the one that stands for the rest.
    struct Kind {
        std::size_t kept = 0;
        std::size_t summary = SIZE_MAX;  // index in report.findings
    };
    std::map<std::pair<std::string, std::string>, Kind> kinds;

private:
    void Add(FindingSeverity severity, const char* code, std::string file, long line,
             std::string message);
};

}  // namespace orvo
