// Folder picker: a directory-only file dialog that honours a prompt, an initial folder and
// a root folder the choice must lie in. Only existing file-system folders can be returned.
//
// Tests never block: CFolderDialogs::QueueAnswer makes the next SelectFolder return that
// answer (after the same validation a real choice gets) instead of showing a dialog, and
// records the request it was given.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace orvo {

inline constexpr const char* kDefaultFolderPrompt = "フォルダを選択して下さい";

struct BROWSEREQUEST {
    QString prompt;         // empty: kDefaultFolderPrompt
    QString initialFolder;  // empty: the dialog's own start
    QString root;           // empty or "*": no restriction
};

// The request with defaults applied: prompt filled, root empty for "no restriction",
// folders in their clean form (no trailing separator except for "/").
BROWSEREQUEST EffectiveFolderRequest(const BROWSEREQUEST* request);

// Whether `path` is `root` or lies below it, compared on clean absolute paths.
bool IsInsideFolder(const QString& path, const QString& root);

// Shows the picker modal to `owner`. On a confirmed choice returns true and sets `path` to
// the folder's full path (no trailing "/" unless it is "/"); on cancel returns false and
// leaves `path` unchanged.
bool SelectFolder(QWidget* owner, const BROWSEREQUEST* request, QString& path);

class CFolderDialogs {
public:
    // The next SelectFolder answers `folder` (nullopt: the user cancels). Answers queue up.
    static void QueueAnswer(std::optional<QString> folder);
    static void ClearAnswers();
    // Effective requests of the SelectFolder calls answered from the queue, oldest first.
    static std::vector<BROWSEREQUEST> TakeRequests();
};

}  // namespace orvo
