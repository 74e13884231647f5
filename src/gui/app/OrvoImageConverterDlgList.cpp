// The deliverable list's commands: add files, selection display, marks (state icon, space
// bar, context menu), area assignment and the subtitle.
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <algorithm>

#include "core/base/PathOps.h"
#include "gui/app/DeliverableListView.h"
#include "gui/app/DeliverableModel.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/dialogs/OpenFiles.h"
#include "gui/preview/PhotoPreview.h"

namespace orvo {
namespace {

constexpr const char* kAddFilesTitle = "追加する成果ファイルを選択して下さい。";
constexpr const char* kDeliverableFilter = "対象成果ファイル(*.pdf;*.jpg)";
constexpr const char* kAllFilesFilter = "全てのファイル(*.*)";
constexpr const char* kMarkCommand = "登録対象成果に設定";
constexpr const char* kUnmarkCommand = "登録対象から解除";

// A path that cannot be examined counts as no file, just as a folder does.
bool IsFile(IFileSystem& fs, const std::string& path) {
    FileStat st;
    return fs.Stat(path, st) == 0 && st.type == FileType::File;
}

}  // namespace

// Ends the edits that can change registered names. The rebuild reports the rows it renamed, which
// may lie outside the edited ones, and both sets are refreshed together. A row that was edited and
// also renamed is listed twice.
void COrvoImageConverterDlg::RebuildAndRefresh(std::vector<int> edited) {
    std::vector<int> renamed = session_.RebuildRegisteredNames();
    edited.insert(edited.end(), renamed.begin(), renamed.end());
    model_->RowsChanged(std::move(edited));
}

void COrvoImageConverterDlg::OnAddFiles() {
    // Without a selected area there is nowhere to add to, so the file dialog does not open.
    if (session_.selectedAreaIndex() < 0) return;
    const int areaNo = session_.SelectedAreaNo();

    OPENFILESREQUEST request;
    request.title = QString::fromUtf8(kAddFilesTitle);
    request.initialFolder = addFilesFolder_;
    request.filters = {{QString::fromUtf8(kDeliverableFilter), {"pdf", "jpg"}},
                       {QString::fromUtf8(kAllFilesFilter), {}}};
    QStringList chosen;
    if (!GetOpenFileNames(this, request, chosen)) return;
    AddFiles(chosen, areaNo);
}

// Shared by the file dialog and by drops on the list. Folders and unreadable paths are dropped
// first, so the model is given the exact number of new rows.
void COrvoImageConverterDlg::AddFiles(const QStringList& paths, int areaNo) {
    std::vector<std::string> files;
    for (const QString& path : paths) {
        std::string file = path.toStdString();
        if (IsFile(session_.fs(), file)) files.push_back(std::move(file));
    }
    // The first accepted file sets the folder where the next add-files dialog starts; if none was
    // accepted, the old folder stays.
    if (!files.empty()) addFilesFolder_ = QString::fromStdString(SplitFolder(files.front()));
    // The count passed here must equal the number of AddDeliverable calls in the callback.
    model_->AppendRows(static_cast<int>(files.size()), [&] {
        for (const std::string& file : files)
            session_.AddDeliverable(file, areaNo, {}, SplitFileName(file));
    });
    RebuildAndRefresh({});
}

// A hidden preview is not updated, so OnShowPreview has to call this once the preview is shown
// again. No current row, or one past the end of the deliverables, passes an empty file path.
void COrvoImageConverterDlg::UpdatePreview() {
    if (preview_->isHidden()) return;
    const QModelIndex current = list_->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    preview_->ShowFile(session_.folderPath(), row >= 0 && row < session_.GetDeliverableCount()
                                                  ? session_.GetDeliverable(row).sourcePath
                                                  : std::string());
}

void COrvoImageConverterDlg::OnShowPreview(bool shown) {
    // The width must be read before the preview is hidden. isVisible is also false while the
    // window itself is not on screen, so hiding the preview at that time keeps the width
    // remembered earlier.
    if (!shown && preview_->isVisible()) previewWidth_ = preview_->width();
    preview_->setVisible(shown);
    if (shown && previewWidthApplied_) ApplyPreviewWidth();
    UpdatePreview();
}

// A width of 0 or less leaves the division to the splitter. The handle's pixels are taken off
// first, because the two panes share only the rest.
void COrvoImageConverterDlg::ApplyPreviewWidth() {
    if (previewWidth_ <= 0 || preview_->isHidden()) return;
    const int room = listAndPreview_->width() - listAndPreview_->handleWidth();
    // The list keeps at least a third of the room, whatever width was stored.
    const int width = std::min(previewWidth_, room - room / 3);
    // With a room of 900 and a stored width of 700, the preview gets 600 and the list 300. A
    // splitter that has no room gives 0 or less here and is left alone.
    if (width > 0) listAndPreview_->setSizes({room - width, width});
}

void COrvoImageConverterDlg::OnSelectionChanged() {
    // While busy_ is set, OnAreaChosen returns at once. Without it, showing the first row's area
    // in the combo box could assign that area to the whole selection.
    busy_ = true;
    const std::vector<int> rows = list_->SelectedRows();
    if (!rows.empty()) {
        const SEIKAITEM& first = session_.GetDeliverable(rows.front());
        // With several rows selected, the area shown is that of the first, even if the others
        // differ.
        SelectAreaItem(session_.FindAreaIndex(first.areaNo));
        areaCombo_->setEnabled(true);
        if (rows.size() == 1) {
            subtitleEdit_->setText(QString::fromStdString(first.subtitle));
            subtitleEdit_->setEnabled(true);
        } else {
            // This text is only a notice, so the field is disabled; CommitSubtitle also refuses a
            // selection of more than one row.
            subtitleEdit_->setText(QString::fromUtf8(kMultipleSelected));
            subtitleEdit_->setEnabled(false);
        }
    } else {
        areaCombo_->setEnabled(false);
        subtitleEdit_->clear();
        subtitleEdit_->setEnabled(false);
    }
    busy_ = false;
}

// Acts on the clicked row alone, whatever is selected.
void COrvoImageConverterDlg::OnStateIconClicked(int row) {
    session_.ToggleMark(row);
    RebuildAndRefresh({row});
}

// The first selected row decides for all: its mark is inverted and the result given to every
// selected row. If the first is marked and two others are not, all three end up unmarked.
void COrvoImageConverterDlg::OnSpaceBar() {
    const std::vector<int> rows = list_->SelectedRows();
    const bool value = !rows.empty() && !session_.GetDeliverable(rows.front()).toRegister;
    session_.SetMark(rows, value);
    RebuildAndRefresh(rows);
}

void COrvoImageConverterDlg::SetMarkOfSelection(bool value) {
    const std::vector<int> rows = list_->SelectedRows();
    session_.SetMark(rows, value);
    RebuildAndRefresh(rows);
}

// exec returns only when the menu has closed, so the menu can live on the stack. The position is
// relative to the list's viewport and has to be mapped to the screen.
void COrvoImageConverterDlg::OnListContextMenu(const QPoint& pos) {
    if (list_->SelectedRows().empty()) return;
    QMenu menu(this);
    QAction* mark = menu.addAction(QString::fromUtf8(kMarkCommand));
    mark->setData(ID_MARK_TO_REGISTER);
    QAction* unmark = menu.addAction(QString::fromUtf8(kUnmarkCommand));
    unmark->setData(ID_UNMARK);
    connect(mark, &QAction::triggered, this, [this] { SetMarkOfSelection(true); });
    connect(unmark, &QAction::triggered, this, [this] { SetMarkOfSelection(false); });
    menu.exec(list_->viewport()->mapToGlobal(pos));
}

void COrvoImageConverterDlg::OnAreaChosen(int index) {
    if (busy_) return;
    // The session learns of the choice before the selection is looked at, so choosing an area with
    // no row selected still sets where OnAddFiles puts new files.
    session_.SelectArea(index);
    const std::vector<int> rows = list_->SelectedRows();
    if (rows.empty() || index < 0 || index >= session_.GetAreaCount()) return;
    session_.AssignArea(rows, session_.areas().At(index).areaNo);
    RebuildAndRefresh(rows);
}

// Needs exactly one selected row. Registered names are not rebuilt here; only the edited row is
// refreshed.
void COrvoImageConverterDlg::CommitSubtitle() {
    const std::vector<int> rows = list_->SelectedRows();
    if (rows.size() != 1) return;
    session_.SetSubtitle(rows.front(), subtitleEdit_->text().toStdString());
    model_->RowsChanged({rows.front()});
}

// Tab in the subtitle field stores the text and moves to the list. Returning true consumes the
// key, so that Qt does not move the focus a second time. Shift+Tab and other events go to the base
// class.
bool COrvoImageConverterDlg::PreTranslateMessage(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::KeyPress && receiver == subtitleEdit_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
            CommitSubtitle();
            list_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return CQumDialog::PreTranslateMessage(receiver, event);
}

}  // namespace orvo
