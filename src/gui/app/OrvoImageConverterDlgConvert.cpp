// The convert command: confirmation, the lock, recovery and the check that the medium is still
// what the window loaded, the checks, the conversion under the wait cursor, and the end of the
// dialog on success.
#include <cerrno>

#include "core/sys/MediumLock.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionRecovery.h"
#include "core/operations/LoadedMediumCheck.h"
#include "core/operations/PreConversionChecks.h"
#include "gui/app/DeliverableModel.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/dialogs/WaitCursor.h"

namespace orvo {
namespace {

constexpr const char* kConfirmConversion = "納品媒体フォルダの変換を行います。";
constexpr const char* kConversionDone = "変換は正常に終了しました。";

}  // namespace

void COrvoImageConverterDlg::OnConvert() {
    if (prompt_.Ask(kConfirmConversion, MsgIcon::Information, MsgButtons::OkCancel) !=
        MsgAnswer::Ok)
        return;
    const std::string folder = session_.folderPath();
    {
        // One conversion of a medium at a time, by any program: the lock is held from the
        // recovery to the end of the conversion.
        CMediumLock lock;
        if (lock.Lock(folder) == EWOULDBLOCK) {
            prompt_.Show(kMediumBusy, MsgIcon::Warning);
            return;
        }
        // Another program may have converted or changed the medium since it was loaded, or
        // left a conversion interrupted: the rows are converted only while they are still
        // what the medium holds.
        if (RecoverInterruptedConversion(session_.fs(), prompt_, folder) == RecoveryOutcome::Failed)
            return;
        if (CheckUnchangedSinceLoad(session_)) {
            ConvertLoadedMedium();
            return;
        }
    }
    // Loading takes the lock itself for a recovery.
    LoadMedia(QString::fromStdString(folder));
}

void COrvoImageConverterDlg::ConvertLoadedMedium() {
    if (!CheckBeforeConversion(session_)) return;
    bool converted = false;
    {
        CWaitCursor wait;
        converted = ConvertMedia(session_);
    }
    if (!converted) {
        // The medium is as it was; the rows show it again.
        std::vector<int> all(static_cast<std::size_t>(session_.GetDeliverableCount()));
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        model_->RowsChanged(std::move(all));
        return;
    }
    prompt_.Show(kConversionDone, MsgIcon::Information);
    OfferCheckAfterConversion();
    done(QDialog::Accepted);
}

}  // namespace orvo
