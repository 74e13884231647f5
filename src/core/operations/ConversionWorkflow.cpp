#include "core/operations/ConversionWorkflow.h"

#include <cerrno>

#include "core/fileops/NameCacheScope.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionRecovery.h"
#include "core/operations/LoadedMediumCheck.h"
#include "core/operations/PreConversionChecks.h"
#include "core/sys/MediumLock.h"

namespace orvo {

ConvertOutcome RunConvertWorkflow(CMediaSession& session, const ConvertWorkflowOptions& options) {
    IPrompt& prompt = session.prompt();
    if (prompt.Ask("納品媒体フォルダの変換を行います。", MsgIcon::Information,
                   MsgButtons::OkCancel) != MsgAnswer::Ok)
        return ConvertOutcome::Cancelled;
    const std::string folder = session.folderPath();
    // One conversion of a medium at a time, by any program: the lock is held from the
    // recovery to the end of the conversion.
    CMediumLock lock;
    if (!options.lockHeld) {
        if (lock.Lock(folder) == EWOULDBLOCK) {
            prompt.Show(kMediumBusy, MsgIcon::Warning);
            return ConvertOutcome::Busy;
        }
        if (RecoverInterruptedConversion(session.fs(), prompt, folder) == RecoveryOutcome::Failed)
            return ConvertOutcome::Refused;
    }
    // Another program may have converted or changed the medium since it was loaded (or, under
    // the lock since loading, one that takes no lock): the rows are converted only while they
    // are still what the medium holds.
    if (!CheckUnchangedSinceLoad(session)) return ConvertOutcome::Changed;
    {
        // The marks are final: SURV_TSK.XML is worked out while the checks run.
        CConversionAhead ahead;
        ahead.Start(session, options.survTskAhead);
        // The checks and the conversion list each record folder once between them.
        CNameCacheScope listings(session.fileOps());
        if (!CheckBeforeConversion(session)) return ConvertOutcome::Refused;
        if (options.busy) options.busy(true);
        const bool converted = ConvertMedia(session, ahead);
        if (options.busy) options.busy(false);
        if (!converted) return ConvertOutcome::Failed;
    }
    prompt.Show("変換は正常に終了しました。", MsgIcon::Information);
    return ConvertOutcome::Converted;
}

}  // namespace orvo
