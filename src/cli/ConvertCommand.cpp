#include "ConvertCommand.h"

#include "core/model/MediaSession.h"
#include "core/operations/ConversionPlan.h"
#include "core/operations/PreConversionChecks.h"

namespace orvo {

ConvertOutcome RunConvertCommand(CMediaSession& session, CXmlUpdateAhead* survTskAhead) {
    ConvertWorkflowOptions request;
    request.lockHeld = true;
    request.survTskAhead = survTskAhead;
    return RunConvertWorkflow(session, request);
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
        case ConvertOutcome::Busy:
            return "busy";
        case ConvertOutcome::Changed:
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
