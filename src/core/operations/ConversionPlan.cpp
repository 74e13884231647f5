#include "core/operations/ConversionPlan.h"

#include <algorithm>

#include "core/base/PathOps.h"
#include "core/io/WorkFolder.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionCheck.h"

namespace orvo {
namespace {

constexpr const char* kDryRunWorkName = "OrvoImageConverter-dry-run/";

}  // namespace

CConversionDryRun::CConversionDryRun(CMediaSession& session, const std::string& workFolder)
    : session_(session),
      fs_(session.fs()),
      savedWorkFolder_(session.workFolder()),
      overlay_(session.fs()) {
    sources_.reserve(static_cast<std::size_t>(session.GetDeliverableCount()));
    for (int row = 0; row < session.GetDeliverableCount(); ++row)
        sources_.push_back(session.GetDeliverable(row).sourcePath);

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
    const int rows = std::min(session_.GetDeliverableCount(), static_cast<int>(sources_.size()));
    for (int row = 0; row < rows; ++row)
        session_.SetDeliverableSourcePath(row, sources_[static_cast<std::size_t>(row)]);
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
