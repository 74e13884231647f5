/*
 * Brackets one modal dialog with what it needs around it: the single-copy lock and a private work
 * folder before it, the removal of that folder after it. The constructor sets the application
 * names first, because the settings are found under them. InitInstance returns before it makes a
 * work folder when another copy holds the lock. The given file system serves the lock and the work
 * folder directly, but the dialog only through a confining wrapper.
 */
#include "gui/app/OrvoImageConverterApp.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>
#include <optional>

#include "core/fileops/Prompt.h"
#include "core/sys/MediumFileSystem.h"
#include "core/sys/MultiRunCheck.h"
#include "core/sys/WorkFolder.h"
#include "gui/app/AppIcons.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/app/Settings.h"
#include "gui/dialogs/AppName.h"

namespace orvo {

COrvoImageConverterApp::COrvoImageConverterApp() : COrvoImageConverterApp(Options{}) {}

COrvoImageConverterApp::COrvoImageConverterApp(Options options, IFileSystem& fs)
    : options_(std::move(options)), fs_(fs) {
    QCoreApplication::setOrganizationName(QString::fromUtf8(kProfileOrganization));
    QCoreApplication::setApplicationName(QString::fromUtf8(kAppName));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppName));
    QGuiApplication::setWindowIcon(AppIcon(AppIconId::Application));
    // Ties the window to its launcher (and its icon) on Wayland desktops.
    QGuiApplication::setDesktopFileName("io.github.orvo.OrvoImageConverter");
}

bool COrvoImageConverterApp::InstallQtTranslation() {
    // Set only after a successful install, so a failed load is tried again on the next call and a
    // loaded translation is not installed twice.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(qApp);
    if (!t->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

void COrvoImageConverterApp::SetUserLocale() {
    // LC_ALL covers numbers too, so LC_NUMERIC has to be put back after it; under a German locale
    // printf would otherwise write 1.5 as "1,5".
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

QString COrvoImageConverterApp::AbsoluteFolder(const QString& folder,
                                               const QString& workingFolder) {
    // Without this an empty folder would come out as the working folder itself. Otherwise "../b"
    // from "/home/u/a" becomes "/home/u/a/../b" and then "/home/u/b".
    if (folder.isEmpty()) return folder;
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(folder));
}

COrvoImageConverterApp::Outcome COrvoImageConverterApp::InitInstance() {
    const std::string userFolder = options_.tempFolder.empty()
                                       ? PrepareUserFolder(fs_)
                                       : PrepareUserFolder(fs_, "", options_.tempFolder);
    const std::string lockPath = !options_.lockPath.empty() ? options_.lockPath
                                 : userFolder.empty()       ? std::string()
                                                            : LockPathIn(userFolder);
    // Only a copy holding the lock stops this one. A lock that cannot be had at all (no
    // folder of the user's own) leaves the window unguarded rather than never started.
    std::optional<MultiRunCheck> check;
    if (!lockPath.empty()) {
        // The optional is declared outside this block so that the check object lives until the
        // function returns, past the removal of the work folder.
        check.emplace(lockPath, fs_);
        if (check->isMutexCreated && !check->isFirstInstance) return Outcome::OtherCopyRunning;
    }

    InstallQtTranslation();
    workFolder_ = userFolder.empty() ? std::string() : PrepareWorkFolder(fs_, userFolder);
    {
        // The dialog's media are confined: nothing on one leads the program outside it.
        CMediumFileSystem medium(fs_);
        // Destroyed at the end of the block, before `medium`, which it refers to, and before the
        // work folder is removed.
        COrvoImageConverterDlg dialog(workFolder_, medium);
        if (options_.startFolder) dialog.SetStartFolder(*options_.startFolder);
        dialog.DoModal();
    }
    if (!workFolder_.empty()) RemoveFolderTree(fs_, workFolder_);
    return Outcome::DialogEnded;
}

}  // namespace orvo
