#include "Commands.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>

#include "ConvertCommand.h"
#include "PlanReport.h"
#include "SessionReport.h"
#include "TerminalPrompt.h"
#include "TerminalText.h"
#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/sys/FileSystem.h"
#include "core/sys/MediumFileSystem.h"
#include "core/sys/MediumLock.h"
#include "core/model/MediaSession.h"
#include "core/operations/ConversionRecovery.h"
#include "core/operations/MediaLoading.h"
#include "core/xml/XmlUpdateAhead.h"

namespace orvo {
namespace {

constexpr const char* kProgram = "orvo-convert: ";

std::string MediaFolderOf(const std::string& argument) {
    return argument.empty() ? std::string() : NormalizeFolderPath(AbsolutePath(argument));
}

// "納品媒体フォルダ: FOLDER", the folder on one line whatever its name holds.
void PrintFolder(std::ostream& out, const std::string& folder) {
    out << "納品媒体フォルダ: " << TerminalText(folder, LineFeeds::Escape) << '\n' << std::flush;
}

// "orvo-convert: FOLDER: TEXT" for a folder that cannot be inspected or converted.
void PrintFolderError(std::ostream& err, const std::string& folder, const std::string& text) {
    err << kProgram << TerminalText(folder, LineFeeds::Escape) << ": " << TerminalText(text) << '\n'
        << std::flush;
}

void PrintWarnings(std::ostream& err, const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) err << kProgram << TerminalText(w) << '\n';
    err.flush();
}

std::string NotConvertibleText(const MediaState& state) {
    if (state.kind == MediaKind::NoMedium) return "納品媒体が見つかりません。";
    return state.guidelineText + " 変換できません。";
}

// What loading could not read, one text each.
std::vector<std::string> LoadProblemTexts(const CMediaSession& session) {
    std::vector<std::string> texts;
    for (const LoadProblem& problem : session.loadProblems())
        texts.push_back(DescribeLoadProblem(problem, session.folderPath()));
    return texts;
}

// What the run on one medium holds, released in this order: the SURV_TSK.XML worker, the
// lock (held from the recovery and the load to the end of the conversion), the session and
// the file system confined to the medium.
struct MediumRun {
    explicit MediumRun(IPrompt& prompt) : session(fs, prompt) {}
    CMediumFileSystem fs;
    CMediaSession session;
    CMediumLock lock;
    CXmlUpdateAhead survTskAhead;  // SURV_TSK.XML parsed for the conversion while loading
};

// Freeing what a large medium's run holds (tens of thousands of rows, listings, the bytes of
// SURV_TSK.XML) only delays the end of a process that is about to exit: its worker is joined
// and the rest is left to the exit. A build that checks for leaks frees it as usual.
void LeaveToProcessEnd(std::unique_ptr<MediumRun> run) {
#if defined(__SANITIZE_ADDRESS__)
    run.reset();
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    run.reset();
#endif
#endif
    if (!run) return;
    run->survTskAhead.Drop();
    static_cast<void>(run.release());
}

}  // namespace

int RunInspect(const InspectRequest& request, std::ostream& out, std::ostream& err) {
    CTerminalPrompt prompt(out, err, nullptr, false, request.json);
    CMediumFileSystem fs;  // confined to the medium once it is loaded
    CMediaSession session(fs, prompt);
    session.SetKeepRowFiles(false);  // nothing is converted
    LoadMedia(session, MediaFolderOf(request.folder));
    MediaState state = session.State();
    const bool interrupted = HasInterruptedConversion(session.fs(), session.folderPath());
    const std::vector<std::string> problems = LoadProblemTexts(session);
    if (request.json) {
        nlohmann::ordered_json json = SessionToJson(session);
        if (interrupted) json["interruptedConversion"] = true;
        if (!problems.empty()) json["loadProblems"] = problems;
        out << DumpJson(json);
    } else {
        out << SessionToText(session, TerminalColumns());
        if (interrupted)
            out << "\n中断された変換: あり (orvo-convert recover で後処理を行います)\n";
    }
    out.flush();
    if (!request.json) PrintWarnings(err, problems);
    if (state.kind == MediaKind::NoMedium) {
        PrintFolderError(err, request.folder, NotConvertibleText(state));
        return kExitNotConvertible;
    }
    return kExitOk;
}

int RunConvert(const ConvertRequest& request, ITerminal* terminal, std::ostream& out,
               std::ostream& err, bool processEndsAfter) {
    // A dry run asks nothing: OK and Yes as --yes gives them, Cancel to Retry/Cancel.
    CTerminalPrompt prompt(out, err, request.dryRun ? nullptr : terminal,
                           request.yes || request.dryRun, request.json);
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    int worst = kExitOk;
    std::unique_ptr<MediumRun> run;
    for (const std::string& folder : request.folders) {
        prompt.ClearShown();
        run.reset();  // the previous medium's lock is released here
        run = std::make_unique<MediumRun>(prompt);
        CMediaSession& session = run->session;
        const std::string mediaFolder = MediaFolderOf(folder);
        CMediumLock& lock = run->lock;
        // A dry run changes nothing: it takes no lock and leaves an interrupted conversion be.
        const bool busy =
            !request.dryRun && !mediaFolder.empty() && lock.Lock(mediaFolder) == EWOULDBLOCK;
        const RecoveryOutcome recovery =
            busy || request.dryRun
                ? RecoveryOutcome::NothingToDo
                : RecoverInterruptedConversion(session.fs(), prompt, mediaFolder);
        const bool interrupted = request.dryRun && !mediaFolder.empty() &&
                                 HasInterruptedConversion(session.fs(), mediaFolder);
        CXmlUpdateAhead& survTskAhead = run->survTskAhead;
        // The photographs' identities are worth their stat when a question keeps the medium
        // waiting between loading and converting; a dry run compares nothing with it.
        session.SetKeepRowFiles(!request.dryRun && !request.yes);
        if (!busy) LoadMedia(session, mediaFolder, request.dryRun ? nullptr : &survTskAhead);
        if (!request.json) PrintFolder(out, busy ? mediaFolder : session.folderPath());

        nlohmann::ordered_json report = {{"folder", busy ? mediaFolder : session.folderPath()}};
        std::vector<std::string> warnings = LoadProblemTexts(session);
        std::string error;
        int status = kExitOk;
        MediaState state = session.State();
        if (busy) {
            status = kExitFailed;
            error = kMediumBusy;
            report["outcome"] = "busy";
        } else if (recovery == RecoveryOutcome::Failed) {
            status = kExitFailed;
            report["outcome"] = "failed";
        } else if (interrupted) {
            status = kExitFailed;
            error =
                "中断された変換が残っています。先に orvo-convert recover で後処理を行って下さい。";
            report["outcome"] = "failed";
        } else if (!state.convertEnabled) {
            status = kExitNotConvertible;
            error = NotConvertibleText(state);
            report["outcome"] = "not-convertible";
        } else if (!ApplyEdits(session, request.edits, warnings, error)) {
            status = kExitBadArguments;
            report["outcome"] = "bad-arguments";
        } else if (request.dryRun) {
            PrintWarnings(err, warnings);
            std::vector<PlannedOp> plan;
            const ConvertOutcome outcome = RunDryRunCommand(session, plan);
            status = outcome == ConvertOutcome::Planned ? kExitOk : kExitFailed;
            report["outcome"] = ToString(outcome);
            report["plan"] = PlanToJson(plan);
            if (!request.json) out << DryRunToText(plan, status == kExitOk) << std::flush;
        } else {
            PrintWarnings(err, warnings);
            ConvertOutcome outcome = RunConvertCommand(session, &survTskAhead);
            status = outcome == ConvertOutcome::Converted ? kExitOk : kExitFailed;
            report["outcome"] = ToString(outcome);
        }
        if (!error.empty()) {
            // What loading could not read explains a medium that is not there or not whole.
            if (!request.json && status != kExitBadArguments) PrintWarnings(err, warnings);
            PrintFolderError(err, folder, error);
        }
        report["exitStatus"] = status;
        report["messages"] = MessagesToJson(prompt.shown());
        report["warnings"] = warnings;
        if (!error.empty()) report["error"] = error;
        reports.push_back(std::move(report));
        worst = std::max(worst, status);
    }
    if (request.json) out << DumpJson(reports.size() == 1 ? reports[0] : reports) << std::flush;
    if (run && processEndsAfter) LeaveToProcessEnd(std::move(run));
    return worst;
}

int RunRecover(const RecoverRequest& request, std::ostream& out, std::ostream& err) {
    CTerminalPrompt prompt(out, err, nullptr, false, false);
    int worst = kExitOk;
    for (const std::string& folder : request.folders) {
        const std::string mediaFolder = MediaFolderOf(folder);
        PrintFolder(out, mediaFolder);
        CMediumLock lock;
        CMediumFileSystem fs;
        int openErr = lock.Lock(mediaFolder);
        if (openErr == 0) openErr = fs.SetMediumRoot(mediaFolder);
        if (openErr != 0) {
            // A folder that cannot be opened is not known to be consistent.
            PrintFolderError(err, folder,
                             openErr == EWOULDBLOCK
                                 ? std::string(kMediumBusy)
                                 : "納品媒体フォルダを開けません: " + SystemErrorText(openErr));
            worst = std::max(worst, static_cast<int>(kExitFailed));
            continue;
        }
        CMediaSession session(fs, prompt);
        switch (RecoverInterruptedConversion(session.fs(), prompt, mediaFolder)) {
            case RecoveryOutcome::NothingToDo:
                out << "中断された変換はありません。\n" << std::flush;
                break;
            case RecoveryOutcome::RolledBack:
            case RecoveryOutcome::Finished:
                break;
            case RecoveryOutcome::Failed:
                worst = std::max(worst, static_cast<int>(kExitFailed));
                break;
        }
    }
    return worst;
}

int FinishOutput(int status, std::ostream& out, std::ostream& err) {
    errno = 0;
    if (out.flush()) return status;
    const int writeErr = errno;
    err << kProgram << "標準出力に書き込めませんでした"
        << (writeErr ? ": " + SystemErrorText(writeErr) : std::string()) << '\n'
        << std::flush;
    return status == kExitOk ? static_cast<int>(kExitFailed) : status;
}

}  // namespace orvo
