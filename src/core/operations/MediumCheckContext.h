// What the parts of the medium check share: the medium, its file system and the report the
// findings go to. Internal to the check.
#pragma once

#include <string>

#include "core/operations/MediumCheck.h"

namespace orvo {

struct CheckContext {
    IFileSystem& fs;
    std::string root;  // the medium folder, ending in "/"
    MediumCheckReport& report;

    void Error(const char* code, std::string file, long line, std::string message) {
        report.findings.push_back(
            {FindingSeverity::Error, code, std::move(file), line, std::move(message)});
    }
    void Warning(const char* code, std::string file, long line, std::string message) {
        report.findings.push_back(
            {FindingSeverity::Warning, code, std::move(file), line, std::move(message)});
    }
};

}  // namespace orvo
