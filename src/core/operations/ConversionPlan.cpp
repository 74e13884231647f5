#include "core/operations/ConversionPlan.h"

#include "core/base/PathOps.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionCheck.h"
#include "core/sys/WorkFolder.h"

namespace orvo {
namespace {

constexpr const char* kDryRunWorkName = "OrvoImageConverter-dry-run/";

}  // namespace

CConversionDryRun::CConversionDryRun(CMediaSession& session, const std::string& workFolder)
    : session_(session),
      fs_(session.fs()),
      savedWorkFolder_(session.workFolder()),
      overlay_(session.fs()) {
    // The steps point rows at the files' planned places; they read their files again after.
    session_.KeepDeliverableSourcePaths();

    // The work folder only exists in the overlay; the root is there when no temporary
    // folder is.
    workFolder_ =
        NormalizeFolderPath(workFolder.empty() ? SystemTempFolder() + kDryRunWorkName : workFolder);
    if (overlay_.SetScratchFolder(workFolder_) != 0) {
        workFolder_ = std::string("/") + kDryRunWorkName;
        if (overlay_.SetScratchFolder(workFolder_) != 0) workFolder_.clear();
    }
    session_.SetFileSystem(overlay_);
    session_.fileOps().SetWorkFolder(workFolder_);
}

CConversionDryRun::~CConversionDryRun() {
    session_.SetFileSystem(fs_);
    session_.fileOps().SetWorkFolder(savedWorkFolder_);
    session_.RestoreDeliverableSourcePaths();
}

bool PlanConversion(CMediaSession& session, std::vector<PlannedOp>& plan) {
    plan.clear();
    if (!CheckConversion(session)) return false;
    CConversionDryRun dryRun(session);
    const bool ok = RunConversionSteps(session);
    plan = dryRun.Plan();
    return ok;
}

}  // namespace orvo
