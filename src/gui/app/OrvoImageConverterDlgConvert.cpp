// The convert command: the core's workflow (confirmation, lock, recovery, the check that the
// medium is still what the window loaded, the checks, the conversion under the wait cursor),
// then the offer to check the medium and the end of the dialog on success, or the medium
// loaded again when it changed.
#include <optional>

#include "core/operations/ConversionWorkflow.h"
#include "gui/app/DeliverableModel.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/dialogs/WaitCursor.h"

namespace orvo {

void COrvoImageConverterDlg::OnConvert() {
    std::optional<CWaitCursor> wait;
    ConvertWorkflowOptions request;
    request.busy = [&wait](bool busy) {
        if (busy)
            wait.emplace();
        else
            wait.reset();
    };
    switch (RunConvertWorkflow(session_, request)) {
        case ConvertOutcome::Converted:
            OfferCheckAfterConversion();
            done(QDialog::Accepted);
            return;
        case ConvertOutcome::Changed:
            // Loading takes the lock itself for a recovery.
            LoadMedia(QString::fromStdString(session_.folderPath()));
            return;
        case ConvertOutcome::Failed: {
            // The medium is as it was; the rows show it again.
            std::vector<int> all(static_cast<std::size_t>(session_.GetDeliverableCount()));
            for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
            model_->RowsChanged(std::move(all));
            return;
        }
        default:
            return;
    }
}

}  // namespace orvo
