#include "Commands.h"

#include <algorithm>
#include <ostream>

#include "ConvertCommand.h"
#include "SessionReport.h"
#include "TerminalPrompt.h"
#include "core/base/PathOps.h"
#include "core/io/FileSystem.h"
#include "core/io/WorkFolder.h"
#include "core/model/MediaSession.h"
#include "core/operations/MediaLoading.h"

namespace orvo {
namespace {

constexpr const char* kProgram = "orvo-convert: ";

std::string MediaFolderOf(const std::string& argument) {
    return argument.empty() ? std::string() : NormalizeFolderPath(AbsolutePath(argument));
}

// The run's private work folder: made on first use, removed with everything in it at the end.
class CRunWorkFolder {
public:
    CRunWorkFolder() = default;
    CRunWorkFolder(const CRunWorkFolder&) = delete;
    CRunWorkFolder& operator=(const CRunWorkFolder&) = delete;
    ~CRunWorkFolder() {
        if (!path_.empty()) RemoveFolderTree(RealFileSystem(), path_);
    }
    // "" when none can be made.
    const std::string& Path() {
        if (!tried_) {
            tried_ = true;
            path_ = CreateUniqueWorkFolder(RealFileSystem(), SystemTempFolder());
        }
        return path_;
    }

private:
    bool tried_ = false;
    std::string path_;
};

std::string NotConvertibleText(const MediaState& state) {
    if (state.kind == MediaKind::NoMedium) return "納品媒体が見つかりません。";
    return state.guidelineText + " 変換できません。";
}

}  // namespace

int RunInspect(const InspectRequest& request, std::ostream& out, std::ostream& err) {
    CTerminalPrompt prompt(out, err, nullptr, false, request.json);
    CMediaSession session(RealFileSystem(), prompt);
    LoadMedia(session, MediaFolderOf(request.folder));
    MediaState state = session.State();
    if (request.json)
        out << DumpJson(SessionToJson(session));
    else
        out << SessionToText(session, TerminalColumns());
    out.flush();
    if (state.kind == MediaKind::NoMedium) {
        err << kProgram << request.folder << ": " << NotConvertibleText(state) << '\n';
        return kExitNotConvertible;
    }
    return kExitOk;
}

int RunConvert(const ConvertRequest& request, ITerminal* terminal, std::ostream& out,
               std::ostream& err) {
    CTerminalPrompt prompt(out, err, terminal, request.yes, request.json);
    CRunWorkFolder workFolder;
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    int worst = kExitOk;
    for (const std::string& folder : request.folders) {
        prompt.ClearShown();
        CMediaSession session(RealFileSystem(), prompt);
        LoadMedia(session, MediaFolderOf(folder));
        if (!request.json)
            out << "納品媒体フォルダ: " << session.folderPath() << '\n' << std::flush;

        nlohmann::ordered_json report = {{"folder", session.folderPath()}};
        std::vector<std::string> warnings;
        std::string error;
        int status = kExitOk;
        MediaState state = session.State();
        if (!state.convertEnabled) {
            status = kExitNotConvertible;
            error = NotConvertibleText(state);
            report["outcome"] = "not-convertible";
        } else if (!ApplyEdits(session, request.edits, warnings, error)) {
            status = kExitBadArguments;
            report["outcome"] = "bad-arguments";
        } else {
            for (const std::string& w : warnings) err << kProgram << w << '\n';
            err.flush();
            const std::string& work = workFolder.Path();
            if (work.empty()) err << kProgram << "作業フォルダを作成できません。\n" << std::flush;
            session.fileOps().SetWorkFolder(work);
            ConvertOutcome outcome = RunConvertCommand(session);
            status = outcome == ConvertOutcome::Converted ? kExitOk : kExitFailed;
            report["outcome"] = ToString(outcome);
        }
        if (!error.empty()) err << kProgram << folder << ": " << error << '\n' << std::flush;
        report["exitStatus"] = status;
        report["messages"] = MessagesToJson(prompt.shown());
        report["warnings"] = warnings;
        if (!error.empty()) report["error"] = error;
        reports.push_back(std::move(report));
        worst = std::max(worst, status);
    }
    if (request.json) out << DumpJson(reports.size() == 1 ? reports[0] : reports) << std::flush;
    return worst;
}

}  // namespace orvo
