// Dropped folders and files: a single folder dropped anywhere on the window is loaded as a
// typed folder is; files dropped on the list are added to the selected area as the add-files
// command adds the files chosen. While nothing can be added, a drop on the list says why.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "core/base/PathOps.h"
#include "gui/app/DeliverableListView.h"
#include "gui/app/OrvoImageConverterDlg.h"

namespace orvo {
namespace {

constexpr const char* kNoMediumToAddTo =
    "成果ファイルを追加できる納品媒体フォルダが読み込まれていません。";
// The state lines begin with this mark; a message does without it.
constexpr const char* kStateMark = "＞";

QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// The folder when exactly one folder is dropped; empty otherwise.
QString DroppedFolder(const QStringList& paths) {
    if (paths.size() != 1) return {};
    FileStat st;
    if (RealFileSystem().Stat(paths.front().toStdString(), st) != 0 || st.type != FileType::Folder)
        return {};
    return paths.front();
}

}  // namespace

bool COrvoImageConverterDlg::IsOverList(const QPoint& pos) const {
    return list_->rect().contains(list_->mapFrom(this, pos));
}

QString COrvoImageConverterDlg::RegistrationDisabledReason() const {
    for (int id : {IDC_REGISTRATION_STATE, IDC_GUIDELINE_STATE}) {
        QString text = qobject_cast<QLabel*>(GetDlgItem(id))->text();
        if (text.startsWith(QString::fromUtf8(kStateMark)))
            text.remove(0, QString::fromUtf8(kStateMark).size());
        if (!text.isEmpty()) return text;
    }
    return QString::fromUtf8(kNoMediumToAddTo);
}

void COrvoImageConverterDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void COrvoImageConverterDlg::dragMoveEvent(QDragMoveEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (!DroppedFolder(paths).isEmpty() ||
        (!paths.isEmpty() && IsOverList(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void COrvoImageConverterDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) return;
    if (const QString folder = DroppedFolder(paths); !folder.isEmpty()) {
        event->acceptProposedAction();
        folderEdit_->setText(folder);
        OnFolderTyped();
        return;
    }
    if (!IsOverList(event->position().toPoint())) return;
    event->acceptProposedAction();
    if (!session_.State().registrationEnabled) {
        prompt_.Show(RegistrationDisabledReason().toStdString(), MsgIcon::Warning);
        return;
    }
    if (session_.selectedAreaIndex() < 0) return;
    AddFiles(paths, session_.SelectedAreaNo());
}

}  // namespace orvo
