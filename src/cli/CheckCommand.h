// orvo-convert check: the medium check (core/operations/MediumCheck.h) for scripts and people.
// It only reads: no lock, no recovery, a read-only medium is fine.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvo {

struct MediumCheckReport;

struct CheckRequest {
    std::vector<std::string> folders;
    bool json = false;
};

// Checks each folder in turn. Exit status: 0 no error (warnings allowed), 1 an error, 3 no
// medium; with several folders the worst.
int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err);

// {"folder", "errors", "warnings", "findings": [{"severity", "code", "file", "line",
// "message"}]}; `line` is null where there is none.
nlohmann::ordered_json CheckReportToJson(const std::string& folder,
                                         const MediumCheckReport& report);
// One line per finding ("エラー FILE:LINE: [CODE] MESSAGE", medium text cleaned for the
// terminal) and the count.
std::string CheckReportToText(const MediumCheckReport& report);

}  // namespace orvo
