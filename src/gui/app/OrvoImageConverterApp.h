// COrvoImageConverterApp: the life of the process. One copy per user (a second copy ends at
// once, silently; the lock lives in the user's own folder, which no other user can take); the
// settings location; the private work folder, prepared before the main dialog and removed
// after it; Qt's Japanese texts for the standard buttons and dialogs; the user's locale for
// system texts; the main dialog run modally, on the folder given on the command line or the
// one remembered.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "core/sys/FileSystem.h"

namespace orvo {

class COrvoImageConverterApp {
public:
    struct Options {
        std::string lockPath;    // empty: the lock in the user folder
        std::string tempFolder;  // empty: $XDG_RUNTIME_DIR, else the system temp folder
        // The folder to open instead of the remembered one (the command line's FOLDER).
        std::optional<QString> startFolder = std::nullopt;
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

    // The user's locale for everything but numbers: system error texts follow the user's
    // language, while numbers are read and written as in the C locale. Call after the
    // QApplication is made (it sets the whole locale itself).
    static void SetUserLocale();

    // The command line's FOLDER as an absolute path: relative to `workingFolder`, "." and
    // ".." taken away lexically.
    static QString AbsoluteFolder(const QString& folder, const QString& workingFolder);

    // The work folder of the last run ("" when there was none).
    const std::string& workFolder() const { return workFolder_; }

private:
    Options options_;
    IFileSystem& fs_;
    std::string workFolder_;
};

}  // namespace orvo
