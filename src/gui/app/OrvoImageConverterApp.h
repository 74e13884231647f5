// COrvoImageConverterApp: the life of the process. One copy per user (a second copy ends at
// once, silently; the lock lives in the user's own folder, which no other user can take); the
// settings location; the private work folder, prepared before the main dialog and removed
// after it; Qt's Japanese texts for the standard buttons and
// dialogs; the main dialog run modally.
#pragma once

#include <string>

#include "core/io/FileSystem.h"

namespace orvo {

class COrvoImageConverterApp {
public:
    struct Options {
        std::string lockPath;    // empty: the lock in the user folder
        std::string tempFolder;  // empty: $XDG_RUNTIME_DIR, else the system temp folder
    };

    enum class Outcome { OtherCopyRunning, DialogEnded };

    // Sets the application and organisation names (the settings location) on the running
    // QApplication, which must exist.
    COrvoImageConverterApp();
    // `fs`: the file system of the lock and the work folder, and under a CMediumFileSystem
    // that confines each loaded medium, of the dialog's session.
    explicit COrvoImageConverterApp(Options options, IFileSystem& fs = RealFileSystem());

    // The whole run: lock, translation, work folder, modal dialog, work folder removal.
    Outcome InitInstance();

    // Loads Qt's Japanese translation of its own texts and installs it on the application.
    // False when the translation file is missing.
    static bool InstallQtTranslation();

    // The work folder of the last run ("" when there was none).
    const std::string& workFolder() const { return workFolder_; }

private:
    Options options_;
    IFileSystem& fs_;
    std::string workFolder_;
};

}  // namespace orvo
