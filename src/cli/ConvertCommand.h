// The window's convert command on a loaded medium: the OK/Cancel confirmation, the check that
// the medium is still what was loaded, the checks before conversion, the conversion, and the
// closing message on success. Every message goes through the session's prompt.
#pragma once

#include <vector>

#include "core/sys/RecordingFileSystem.h"

namespace orvo {

class CMediaSession;
class CXmlUpdateAhead;

enum class ConvertOutcome {
    Converted,  // "変換は正常に終了しました。" was shown
    Cancelled,  // the confirmation was not answered OK; nothing was touched
    Refused,    // the medium changed since loading, or the checks said no (they showed why)
    Failed,     // the conversion failed (it showed why); the medium may be partly converted
    Planned     // a dry run worked out a plan that can run; nothing was touched
};

// `survTskAhead`: the one LoadMedia prepared, if any (ConvertMedia).
ConvertOutcome RunConvertCommand(CMediaSession& session, CXmlUpdateAhead* survTskAhead = nullptr);

// The convert command worked out without changing anything (CConversionDryRun): the checks
// before conversion, the check against the medium the conversion makes before its first
// change (PlanConversion) and the conversion's steps, without the confirmation. The session's
// prompt must answer the deletion question Yes and Retry/Cancel Cancel. `plan` receives the
// changes, also those before a failing step. Planned, Refused or Failed.
ConvertOutcome RunDryRunCommand(CMediaSession& session, std::vector<PlannedOp>& plan);

const char* ToString(ConvertOutcome outcome);

}  // namespace orvo
