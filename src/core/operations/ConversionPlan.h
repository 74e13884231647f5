// A dry run of the conversion: the conversion's steps run on a file system that records the
// changes instead of making them (CRecordingFileSystem over the session's own), so the
// changes can be shown, in order, before anything is touched.
//
// The steps ask what the conversion asks, through the session's prompt. A dry run expects a
// prompt that answers OK and Yes (the plan shows what those answers would do) and Cancel to
// Retry/Cancel: the overlay gives the same answer to every retry.
#pragma once

#include <string>
#include <vector>

#include "core/sys/RecordingFileSystem.h"

namespace orvo {

class CMediaSession;
class IFileSystem;

// For its lifetime the session works on a recording overlay over its file system, with a
// work folder that exists only in the overlay. Afterwards the session has its file system,
// its work folder and the source paths of its rows back (the placement repoints rows).
// Whatever runs on the session meanwhile (the checks before conversion, the steps) changes
// nothing on disk.
class CConversionDryRun {
public:
    // `workFolder`: the overlay's work folder ("": one under the system's temporary folder).
    explicit CConversionDryRun(CMediaSession& session, const std::string& workFolder = {});
    ~CConversionDryRun();
    CConversionDryRun(const CConversionDryRun&) = delete;
    CConversionDryRun& operator=(const CConversionDryRun&) = delete;

    // The changes made on the session so far, folded as CRecordingFileSystem::Plan says.
    std::vector<PlannedOp> Plan() const { return overlay_.Plan(); }

private:
    CMediaSession& session_;
    IFileSystem& fs_;
    std::string savedWorkFolder_;
    CRecordingFileSystem overlay_;
    std::string workFolder_;
};

// Checks the conversion (CheckConversion), then runs RunConversionSteps on a dry run of the
// session (no journal; nothing changes on disk).
// True when the steps would succeed; `plan` receives the changes they made up to the end or
// to the failing step, whose message was shown.
bool PlanConversion(CMediaSession& session, std::vector<PlannedOp>& plan);

}  // namespace orvo
