#include "ConvertCommand.h"

#include "core/fileops/NameCacheScope.h"
#include "core/names/FolderNameCache.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionPlan.h"
#include "core/operations/LoadedMediumCheck.h"
#include "core/operations/PreConversionChecks.h"

namespace orvo {

ConvertOutcome RunConvertCommand(CMediaSession& session, CXmlUpdateAhead* survTskAhead) {
    IPrompt& prompt = session.prompt();
    if (prompt.Ask("納品媒体フォルダの変換を行います。", MsgIcon::Information,
                   MsgButtons::OkCancel) != MsgAnswer::Ok)
        return ConvertOutcome::Cancelled;
    // Loaded under the lock just before, the medium may still have been changed by a program
    // that takes no lock.
    if (!CheckUnchangedSinceLoad(session)) return ConvertOutcome::Refused;
    {
        // The marks are final: SURV_TSK.XML is worked out while the checks run.
        CConversionAhead ahead;
        ahead.Start(session, survTskAhead);
        // The checks and the conversion list each record folder once between them.
        CNameCacheScope listings(session.fileOps());
        if (!CheckBeforeConversion(session)) return ConvertOutcome::Refused;
        if (!ConvertMedia(session, ahead)) return ConvertOutcome::Failed;
    }
    prompt.Show("変換は正常に終了しました。", MsgIcon::Information);
    return ConvertOutcome::Converted;
}

ConvertOutcome RunDryRunCommand(CMediaSession& session, std::vector<PlannedOp>& plan) {
    plan.clear();
    {
        // The checks' probe of whether the medium is writable is recorded, not made.
        CConversionDryRun checks(session);
        if (!CheckBeforeConversion(session)) {
            plan = checks.Plan();
            return ConvertOutcome::Refused;
        }
    }
    // Then what the conversion checks before its first change, on the medium itself (the
    // overlay knows no free space), and its steps: an obstacle fails the dry run as it fails
    // the conversion.
    return PlanConversion(session, plan) ? ConvertOutcome::Planned : ConvertOutcome::Failed;
}

const char* ToString(ConvertOutcome outcome) {
    switch (outcome) {
        case ConvertOutcome::Converted:
            return "converted";
        case ConvertOutcome::Cancelled:
            return "cancelled";
        case ConvertOutcome::Refused:
            return "refused";
        case ConvertOutcome::Failed:
            return "failed";
        case ConvertOutcome::Planned:
            return "planned";
    }
    return "?";
}

}  // namespace orvo
