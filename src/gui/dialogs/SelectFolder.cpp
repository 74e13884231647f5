/*
 * Asks the user for an existing folder, optionally confined to a root folder, or takes the reply
 * from a queue of prepared answers. SelectFolder first normalizes the request; a queued answer
 * then replaces the dialog, and its request is recorded for TakeRequests. Both routes pass the
 * choice through AcceptedFolder, and the caller's path changes only on success. The queue and the
 * record are shared by the whole process.
 */
#include "gui/dialogs/SelectFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <deque>

namespace orvo {
namespace {

std::deque<std::optional<QString>>& Answers() {
    static std::deque<std::optional<QString>> answers;
    return answers;
}

std::vector<BROWSEREQUEST>& Requests() {
    static std::vector<BROWSEREQUEST> requests;
    return requests;
}

// Empty stays empty, since an empty root or initial folder means that none was given.
QString CleanFolder(const QString& path) {
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// A confirmed choice is accepted when it is an existing folder inside the root.
std::optional<QString> AcceptedFolder(const QString& chosen, const BROWSEREQUEST& req) {
    if (chosen.isEmpty()) return std::nullopt;
    const QFileInfo info(chosen);
    if (!info.isDir()) return std::nullopt;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    if (!req.root.isEmpty() && !IsInsideFolder(path, req.root)) return std::nullopt;
    return path;
}

}  // namespace

BROWSEREQUEST EffectiveFolderRequest(const BROWSEREQUEST* request) {
    BROWSEREQUEST r;
    if (request) r = *request;
    if (r.prompt.isEmpty()) r.prompt = QString::fromUtf8(kDefaultFolderPrompt);
    // A root of "*" means no restriction, the same as an empty one.
    if (r.root.compare("*", Qt::CaseInsensitive) == 0) r.root.clear();
    r.root = CleanFolder(r.root);
    r.initialFolder = CleanFolder(r.initialFolder);
    return r;
}

bool IsInsideFolder(const QString& path, const QString& root) {
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // The root "/" needs its own test, because appending a slash would give "//", which no cleaned
    // path starts with.
    if (p == r || r == "/") return true;
    // The added slash keeps siblings out: "/data/ab" does not lie inside "/data/a", though the
    // text begins the same.
    return p.startsWith(r + '/');
}

bool SelectFolder(QWidget* owner, const BROWSEREQUEST* request, QString& path) {
    const BROWSEREQUEST req = EffectiveFolderRequest(request);
    if (!Answers().empty()) {
        const std::optional<QString> answer = Answers().front();
        Answers().pop_front();
        Requests().push_back(req);
        // A queued nullopt plays the part of Cancel. Unlike in the dialog, a refused folder also
        // ends the call with false, without another try.
        if (!answer) return false;
        const auto accepted = AcceptedFolder(*answer, req);
        if (!accepted) return false;
        path = *accepted;
        return true;
    }

    QFileDialog dialog(owner, req.prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    QString start = req.initialFolder;
    // An initial folder that is missing or outside the root gives way to the root; with no root
    // either, the dialog picks its own start.
    if (start.isEmpty() || !QFileInfo(start).isDir() ||
        (!req.root.isEmpty() && !IsInsideFolder(start, req.root)))
        start = req.root;
    if (!start.isEmpty()) dialog.setDirectory(start);
    if (!req.root.isEmpty()) {
        dialog.setSidebarUrls({QUrl::fromLocalFile(req.root)});
        // Keep the navigation inside the root.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                         [&dialog, root = req.root](const QString& dir) {
                             if (!IsInsideFolder(dir, root)) dialog.setDirectory(root);
                         });
    }
    // An unacceptable choice opens the dialog again; only Cancel leaves the loop without a folder.
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (const auto accepted = AcceptedFolder(chosen.value(0), req)) {
            path = *accepted;
            return true;
        }
    }
    return false;
}

void CFolderDialogs::QueueAnswer(std::optional<QString> folder) {
    Answers().push_back(std::move(folder));
}

void CFolderDialogs::ClearAnswers() {
    Answers().clear();
    Requests().clear();
}

std::vector<BROWSEREQUEST> CFolderDialogs::TakeRequests() {
    std::vector<BROWSEREQUEST> taken;
    // Swapping hands over the record and leaves it empty, so each request is returned once.
    taken.swap(Requests());
    return taken;
}

}  // namespace orvo
