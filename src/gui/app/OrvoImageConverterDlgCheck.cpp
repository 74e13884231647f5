// The check command: the medium check of the loaded folder, its findings in a list, and the
// offer to check a medium just converted.
#include "core/sys/MediumFileSystem.h"
#include "core/operations/MediumCheck.h"
#include "gui/app/CheckFindingsDialog.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/dialogs/WaitCursor.h"

namespace orvo {

void COrvoImageConverterDlg::OnCheck() {
    MediumCheckReport report;
    {
        CWaitCursor wait;
        // Its own confined file system: the check only reads, beneath the medium.
        CMediumFileSystem fs;
        report = CheckMedium(fs, session_.folderPath());
    }
    CCheckFindingsDialog findings(std::move(report), QString::fromStdString(session_.folderPath()),
                                  this);
    findings.setObjectName("checkFindings");
    findings.exec();
}

void COrvoImageConverterDlg::OfferCheckAfterConversion() {
    if (prompt_.Ask(kOfferCheck, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes) OnCheck();
}

}  // namespace orvo
