/*
 * Checks the requested folders one after another and renders the findings as JSON or terminal
 * text, with an exit status that sums them up. RunCheck drives it: it normalises the folder name,
 * lets CheckMedium build a report and passes that to one of the two renderers. Text is written
 * folder by folder, while JSON is collected and written once after the loop, so that `out`
 * receives a single document.
 */
#include "CheckCommand.h"

#include <algorithm>
#include <ostream>

#include "Commands.h"
#include "Edits.h"
#include "SessionReport.h"
#include "TerminalText.h"
#include "core/base/PathOps.h"
#include "core/sys/MediumFileSystem.h"
#include "core/operations/MediumCheck.h"

namespace orvo {
namespace {

constexpr const char* kNoMedium = "納品媒体が見つかりません。";

const char* SeverityText(FindingSeverity severity) {
    return severity == FindingSeverity::Error ? "エラー" : "警告";
}

}  // namespace

nlohmann::ordered_json CheckReportToJson(const std::string& folder,
                                         const MediumCheckReport& report) {
    // Created as an array explicitly, so that a report without findings yields [] and not null.
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const CheckFinding& finding : report.findings) {
        nlohmann::ordered_json entry = {
            {"severity", ToString(finding.severity)},
            {"code", finding.code},
            {"file", finding.file},
            {"line", finding.line > 0 ? nlohmann::ordered_json(finding.line)
                                      : nlohmann::ordered_json(nullptr)},
            {"message", finding.message}};
        // The key is present only when the value is non-zero.
        if (finding.omitted) entry["omitted"] = finding.omitted;
        findings.push_back(std::move(entry));
    }
    return {{"folder", folder},
            {"errors", report.errors()},
            {"warnings", report.warnings()},
            {"findings", std::move(findings)}};
}

std::string CheckReportToText(const MediumCheckReport& report) {
    std::string text;
    for (const CheckFinding& finding : report.findings) {
        text += SeverityText(finding.severity);
        text += ' ';
        // Escaping line feeds in the file name and the message keeps each finding on one line.
        text += TerminalText(finding.file, LineFeeds::Escape);
        if (finding.line > 0) text += ":" + std::to_string(finding.line);
        text += ": [" + finding.code + "] ";
        text += TerminalText(finding.message, LineFeeds::Escape);
        text += '\n';
    }
    if (report.findings.empty()) text += "問題は見つかりませんでした。\n";
    text += "エラー " + std::to_string(report.errors()) + " 件、警告 " +
            std::to_string(report.warnings()) + " 件\n";
    return text;
}

int RunCheck(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    // Taking the maximum works because the statuses rise with severity: folders ending in 1, 3 and
    // 0 return 3.
    int worst = kExitOk;
    for (const std::string& argument : request.folders) {
        const std::string folder =
            argument.empty() ? std::string() : NormalizeFolderPath(AbsolutePath(argument));
        CMediumFileSystem fs;  // every read confined to the medium
        const MediumCheckReport report = CheckMedium(fs, folder);
        int status = report.errors() > 0 ? kExitFailed : kExitOk;
        // A missing medium overrides the status derived from the error count.
        if (!report.mediumFound) status = kExitNotConvertible;
        if (request.json) {
            nlohmann::ordered_json json = CheckReportToJson(folder, report);
            if (!report.mediumFound) json["error"] = kNoMedium;
            reports.push_back(std::move(json));
        } else {
            out << "納品媒体フォルダ: " << TerminalText(folder, LineFeeds::Escape) << '\n';
            if (report.mediumFound) out << CheckReportToText(report);
            // Flushed before `err` is written, so the folder heading precedes its error on a
            // shared terminal.
            out << std::flush;
            if (!report.mediumFound) {
                err << "orvo-convert: " << TerminalText(argument, LineFeeds::Escape) << ": "
                    << kNoMedium << '\n'
                    << std::flush;
            }
        }
        worst = std::max(worst, status);
    }
    // One folder gives a bare object, several give an array.
    if (request.json) out << DumpJson(reports.size() == 1 ? reports[0] : reports) << std::flush;
    return worst;
}

}  // namespace orvo
