// The convert command: confirmation, the checks, the conversion under the wait cursor, and
// the end of the dialog on success.
#include <cerrno>

#include "core/sys/MediumLock.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionRecovery.h"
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
    // One conversion of a medium at a time, by any program.
    CMediumLock lock;
    if (lock.Lock(session_.folderPath()) == EWOULDBLOCK) {
        prompt_.Show(kMediumBusy, MsgIcon::Warning);
        return;
    }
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
