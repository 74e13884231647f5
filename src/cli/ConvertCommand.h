// The convert command of orvo-convert on a medium it loaded under its lock (the workflow the
// window runs too), and its dry run.
#pragma once

#include <vector>

#include "core/operations/ConversionWorkflow.h"
#include "core/sys/RecordingFileSystem.h"

namespace orvo {

class CMediaSession;
class CXmlUpdateAhead;

// RunConvertWorkflow with the lock held since loading; `survTskAhead`: the one LoadMedia
// prepared, if any (ConvertMedia).
ConvertOutcome RunConvertCommand(CMediaSession& session, CXmlUpdateAhead* survTskAhead = nullptr);

// The convert command worked out without changing anything (CConversionDryRun): the checks
// before conversion, the check against the medium the conversion makes before its first
// change (PlanConversion) and the conversion's steps, without the confirmation. The session's
// prompt must answer the deletion question Yes and Retry/Cancel Cancel. `plan` receives the
// changes, also those before a failing step. Planned, Refused or Failed.
ConvertOutcome RunDryRunCommand(CMediaSession& session, std::vector<PlannedOp>& plan);

const char* ToString(ConvertOutcome outcome);

}  // namespace orvo
