/*
 * Turns the state of a medium's journal into an outcome for the caller and a message for the user.
 * One function only looks for a journal; the other leaves the work to RecoverJournal and
 * interprets the state and error it hands back.
 */
#include "core/operations/ConversionRecovery.h"

#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/io/Journal.h"
#include "core/io/Prompt.h"

namespace orvo {

bool HasInterruptedConversion(IFileSystem& fs, const std::string& folder) {
    if (folder.empty()) return false;
    fs.SetMediumRoot(folder);
    // A committed journal counts too, since its remaining steps are still to be done.
    return FindJournal(fs, folder) != JournalState::None;
}

RecoveryOutcome RecoverInterruptedConversion(IFileSystem& fs, IPrompt& prompt,
                                             const std::string& folder) {
    if (folder.empty()) return RecoveryOutcome::NothingToDo;
    // The journal is read and applied beneath the medium, never through a link on it.
    fs.SetMediumRoot(folder);
    JournalState state = JournalState::None;
    const int err = RecoverJournal(fs, folder, &state);
    // Tested before the error, so the failure message appears only when a journal was found.
    if (state == JournalState::None) return RecoveryOutcome::NothingToDo;
    if (err) {
        prompt.Show(
            "前回中断された変換の後処理ができませんでした。納品媒体フォルダは変更せずに"
            "そのままにしています。\n" +
                SystemErrorText(err) + NormalizeFolderPath(folder) + kJournalFolderName,
            MsgIcon::Error);
        return RecoveryOutcome::Failed;
    }
    // Past the commit point the work was completed forward; any other state reaching here was
    // undone.
    if (state == JournalState::Committed) {
        prompt.Show("前回中断された変換の残りの処理を行い、変換を完了しました。",
                    MsgIcon::Information);
        return RecoveryOutcome::Finished;
    }
    prompt.Show("前回の変換が中断されていたため、納品媒体フォルダを変換前の状態に戻しました。",
                MsgIcon::Information);
    return RecoveryOutcome::RolledBack;
}

}  // namespace orvo
