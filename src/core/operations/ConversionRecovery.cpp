/*
 * Turns what the journal functions report into one message for the user and one RecoveryOutcome
 * for the caller. Both entry points set the medium root before they touch the journal, and neither
 * puts an earlier root back.
 */
#include "core/operations/ConversionRecovery.h"

#include <string>
#include <vector>

#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/fileops/Prompt.h"
#include "core/journal/Journal.h"

namespace orvo {

bool HasInterruptedConversion(IFileSystem& fs, const std::string& folder) {
    // Returns before SetMediumRoot, so an empty folder leaves the root of `fs` as it was.
    if (folder.empty()) return false;
    fs.SetMediumRoot(folder);
    return FindJournal(fs, folder) != JournalState::None;
}

namespace {

// The paths, one a line.
std::string Lines(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    return text;
}

// What stopped a recovery.
std::string FailureText(const JournalRecovery& report, int err, const std::string& folder) {
    // A name in the way is reported ahead of unaccounted files when both are set; `err` appears
    // only in the last, general message.
    if (!report.takenName.empty())
        return "前回中断された変換を元に戻せませんでした。変換前のファイルを戻す場所に、"
               "別のファイルが置かれています。\n\n変換前のファイル:\n" +
               report.keptFile + "\n置かれているファイル:\n" + report.takenName +
               "\n\n置かれているファイルを別の場所に移してから、もう一度実行してください。";
    if (!report.unaccounted.empty())
        return "前回中断された変換の後処理ができませんでした。変換の記録にないファイルが"
               "残っているため、変換の記録をそのままにしています。\n\nファイル:\n" +
               Lines(report.unaccounted);
    return "前回中断された変換の後処理ができませんでした。納品媒体フォルダは変更せずに"
           "そのままにしています。\n" +
           SystemErrorText(err) + NormalizeFolderPath(folder) + kJournalFolderName;
}

}  // namespace

RecoveryOutcome RecoverInterruptedConversion(IFileSystem& fs, IPrompt& prompt,
                                             const std::string& folder) {
    if (folder.empty()) return RecoveryOutcome::NothingToDo;
    // The journal is read and applied beneath the medium, never through a link on it.
    fs.SetMediumRoot(folder);
    JournalRecovery report;
    const int err = RecoverJournal(fs, folder, report);
    if (report.found == JournalState::None) return RecoveryOutcome::NothingToDo;
    if (err) {
        prompt.Show(FailureText(report, err, folder), MsgIcon::Error);
        return RecoveryOutcome::Failed;
    }
    // `err` is 0 from here on, so the state alone decides: Committed means finished, and whatever
    // else is left falls through to the rollback message.
    if (report.found == JournalState::Committed) {
        prompt.Show("前回中断された変換の残りの処理を行い、変換を完了しました。",
                    MsgIcon::Information);
        return RecoveryOutcome::Finished;
    }
    std::string text =
        "前回の変換が中断されていたため、納品媒体フォルダを変換前の状態に戻しました。";
    // Files left alone do not change the outcome: with two of them the text gains two lines and
    // the icon becomes Warning, yet RolledBack is returned.
    if (!report.leftAlone.empty())
        text += "\n\n次のファイルは変換で作られたものではないため、削除せずに残しています。\n" +
                Lines(report.leftAlone);
    prompt.Show(text, report.leftAlone.empty() ? MsgIcon::Information : MsgIcon::Warning);
    return RecoveryOutcome::RolledBack;
}

}  // namespace orvo
