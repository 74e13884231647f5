/*
 * Asks the user for existing files through a Qt file dialog, or takes the reply from a static
 * queue when one is waiting. Labels and extensions become name filters whose patterns match either
 * letter case. The queue and the recorded requests are shared by the whole process, and only calls
 * answered from the queue are recorded.
 */
#include "gui/dialogs/OpenFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <deque>
#include <memory>

namespace orvo {
namespace {

// A nullopt entry is a cancelled dialog, which is not the same as an empty queue: the latter shows
// the real dialog.
std::deque<std::optional<QStringList>>& Answers() {
    static std::deque<std::optional<QStringList>> answers;
    return answers;
}

std::vector<OPENFILESREQUEST>& Requests() {
    static std::vector<OPENFILESREQUEST> requests;
    return requests;
}

// Qt takes a filter's patterns from its last parenthesis group, and shows only the text in
// front of it when HideNameFilterDetails is set: the label, which may hold parentheses itself.
QString NameFilter(const FILEFILTER& filter) {
    return filter.label + " (" + CaseInsensitivePatterns(filter).join(' ') + ')';
}

}  // namespace

QStringList CaseInsensitivePatterns(const FILEFILTER& filter) {
    // A bare star also matches names that have no dot.
    if (filter.extensions.isEmpty()) return {"*"};
    QStringList patterns;
    for (const QString& ext : filter.extensions) {
        QString pattern = "*.";
        for (const QChar c : ext) {
            const QChar lower = c.toLower();
            const QChar upper = c.toUpper();
            // A character without case, such as a digit, is added as it is: "jp2" becomes
            // "*.[jJ][pP]2".
            pattern += lower == upper ? QString(c) : QString("[%1%2]").arg(lower, upper);
        }
        patterns << pattern;
    }
    return patterns;
}

// Qt's own dialog is forced because the bracketed patterns rely on its wildcard matching. Only the
// labels are shown, so users don't see those patterns.
QFileDialog* MakeOpenFilesDialog(QWidget* owner, const OPENFILESREQUEST& request) {
    auto* dialog = new QFileDialog(owner, request.title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                       QFileDialog::ReadOnly);
    QStringList filters;
    for (const FILEFILTER& f : request.filters) filters << NameFilter(f);
    dialog->setNameFilters(filters);
    if (!filters.isEmpty()) dialog->selectNameFilter(filters.first());
    // A folder that no longer exists is skipped, and the dialog keeps its own starting directory.
    if (!request.initialFolder.isEmpty() && QFileInfo(request.initialFolder).isDir())
        dialog->setDirectory(request.initialFolder);
    return dialog;
}

bool GetOpenFileNames(QWidget* owner, const OPENFILESREQUEST& request, QStringList& paths) {
    if (!Answers().empty()) {
        const std::optional<QStringList> answer = Answers().front();
        Answers().pop_front();
        Requests().push_back(request);
        // The request is already recorded at this point, so cancelled calls show up in
        // TakeRequests too.
        if (!answer) return false;
        paths = *answer;
        return true;
    }
    // The dialog is a child of `owner`, yet it is deleted here on both ways out; otherwise each
    // call would leave one behind until the owner goes.
    const std::unique_ptr<QFileDialog> dialog(MakeOpenFilesDialog(owner, request));
    if (dialog->exec() != QDialog::Accepted) return false;
    paths = dialog->selectedFiles();
    return true;
}

void COpenFileDialogs::QueueAnswer(std::optional<QStringList> paths) {
    Answers().push_back(std::move(paths));
}

void COpenFileDialogs::ClearAnswers() {
    Answers().clear();
    Requests().clear();
}

std::vector<OPENFILESREQUEST> COpenFileDialogs::TakeRequests() {
    std::vector<OPENFILESREQUEST> taken;
    taken.swap(Requests());
    return taken;
}

}  // namespace orvo
