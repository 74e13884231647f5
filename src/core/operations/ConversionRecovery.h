// A medium whose conversion was interrupted (the process was killed, the power cut) still
// holds its journal. Before anything else is done with such a medium, the conversion is
// rolled back (commit point not reached) or finished (reached), and the user is told.
#pragma once

#include <string>

namespace orvo {

class IFileSystem;
class IPrompt;

// Shown when another process holds the medium's lock (CMediumLock).
inline constexpr const char* kMediumBusy = "この納品媒体フォルダは他の変換処理が使用中です。";

enum class RecoveryOutcome {
    NothingToDo,  // no journal
    RolledBack,   // the medium is as it was before the interrupted conversion
    Finished,     // the interrupted conversion is complete
    Failed,       // the journal could not be applied: the medium was left as it is
};

// True when `folder` holds the journal of an interrupted (or running) conversion. Sets
// `folder` as the medium root of `fs` (IFileSystem::SetMediumRoot).
bool HasInterruptedConversion(IFileSystem& fs, const std::string& folder);

// Recovers the medium at `folder` and shows what happened (nothing when there was nothing
// to do). Sets `folder` as the medium root of `fs` first (IFileSystem::SetMediumRoot). The caller
// holds the medium's lock (CMediumLock), so the journal is not that of a conversion still running.
RecoveryOutcome RecoverInterruptedConversion(IFileSystem& fs, IPrompt& prompt,
                                             const std::string& folder);

}  // namespace orvo
