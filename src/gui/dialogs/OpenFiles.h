// Open-file dialog for choosing several existing files, with a title, an initial folder and
// a list of filters shown by their labels.
//
// A filter is a label ("対象成果ファイル(*.pdf;*.jpg)") and the extensions it admits; letter
// case never matters (".pdf" admits a.PDF too), whatever the file system does. No
// extensions admits every file.
//
// Tests never block: COpenFileDialogs::QueueAnswer makes the next GetOpenFileNames return
// that answer instead of showing a dialog, and records the request it was given.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QFileDialog;
class QWidget;

namespace orvo {

struct FILEFILTER {
    QString label;
    QStringList extensions;  // without dot: {"pdf", "jpg"}; empty: all files
};

struct OPENFILESREQUEST {
    QString title;
    QString initialFolder;            // empty or missing: the dialog's own start
    std::vector<FILEFILTER> filters;  // the first is selected
};

// The wildcard patterns of a filter for a case-sensitive file system: "*.[pP][dD][fF]".
QStringList CaseInsensitivePatterns(const FILEFILTER& filter);

// The dialog GetOpenFileNames shows (not yet shown; owned by the caller).
QFileDialog* MakeOpenFilesDialog(QWidget* owner, const OPENFILESREQUEST& request);

// Shows the dialog modal to `owner`. On OK returns true and sets `paths` to the chosen files'
// full paths in the dialog's order; on cancel returns false and leaves `paths` unchanged.
bool GetOpenFileNames(QWidget* owner, const OPENFILESREQUEST& request, QStringList& paths);

class COpenFileDialogs {
public:
    // The next GetOpenFileNames answers `paths` (nullopt: the user cancels). Answers queue up.
    static void QueueAnswer(std::optional<QStringList> paths);
    static void ClearAnswers();
    // Requests of the calls answered from the queue, oldest first.
    static std::vector<OPENFILESREQUEST> TakeRequests();
};

}  // namespace orvo
