// The application object: one copy per user, the work folder's life around the dialog,
// Qt's Japanese texts.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FixtureMedia.h"
#include "TempFolder.h"
#include "TestProfile.h"
#include "core/sys/MultiRunCheck.h"
#include "gui/app/OrvoImageConverterApp.h"
#include "gui/app/OrvoImageConverterDlg.h"
#include "gui/app/ProfileData.h"
#include "gui/dialogs/AppName.h"

using namespace orvo;
using namespace orvo::test;

// Tests that expect a dialog arm a timer before InitInstance, because that call blocks while the
// dialog is open. The callback runs inside the dialog's event loop, notes what it sees and ends
// the dialog; the notes are compared once InitInstance has returned. A slot ending in _data feeds
// its rows to the slot of the same name.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    void secondCopyEndsSilently() {
        TestProfile profile;
        TempFolder temp;
        const std::string lock = temp / "app.lock";
        MultiRunCheck first(lock);
        QVERIFY(first.isFirstInstance);
        bool shown = false;
        // A repeating timer, not a single shot: a message box opened at any moment would be noted
        // and closed instead of blocking the test.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget()) {
                shown = true;
                QApplication::activeModalWidget()->close();
            }
        });
        watch.start(10);
        COrvoImageConverterApp app({lock, temp.path()});
        QCOMPARE(app.InitInstance(), COrvoImageConverterApp::Outcome::OtherCopyRunning);
        QVERIFY(!shown);
        QVERIFY(app.workFolder().empty());
    }

    // The work folder exists while the dialog runs, the session has it, and it is gone
    // afterwards, contents and all; the lock is released.
    void workFolderLivesAsLongAsTheDialog() {
        TestProfile profile;
        TempFolder temp;
        const std::string lock = temp / "app.lock";
        std::string seen;
        bool existed = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<COrvoImageConverterDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            seen = dlg->session().workFolder();
            // Has to be asked while the dialog is open; after InitInstance the folder is gone.
            existed = Exists(seen);
            // The name is appended directly, so workFolder() must end with a slash. The file left
            // behind makes the removal deal with a folder that is not empty.
            WriteFile(seen + "left.pdf", "x");
            dlg->reject();
        });
        COrvoImageConverterApp app({lock, temp.path()});
        QCOMPARE(app.InitInstance(), COrvoImageConverterApp::Outcome::DialogEnded);
        QVERIFY(!seen.empty());
        QCOMPARE(seen, app.workFolder());
        QVERIFY(seen.rfind(temp.path(), 0) == 0);
        QVERIFY(existed);
        QVERIFY(!Exists(seen));
        // app is still in scope, so the lock must be released by the end of InitInstance and not
        // only by the destructor.
        MultiRunCheck next(lock);
        QVERIFY(next.isFirstInstance);
        QCOMPARE(QCoreApplication::applicationName(), QString::fromUtf8(kAppName));
    }

    // Another user who plants the user's folder in the shared temp folder does not keep the
    // window from starting; it then runs without a work folder and without a lock.
    void anotherUsersFolderDoesNotStopTheWindow() {
        if (::geteuid() != 0) QSKIP("needs root and runuser to act as a second user");
        TestProfile profile;
        TempFolder top;
        const std::string temp = top / "tmp/";
        MakeFolders(temp);
        // Writable for everyone with the sticky bit, like a shared /tmp, so that the second user
        // can create a folder in it. The outer folder needs 0755 for that user to get this far.
        QCOMPARE(::chmod(temp.c_str(), 01777), 0);
        QCOMPARE(::chmod(top.path().c_str(), 0755), 0);
        // This must be the name the application uses for the effective user; for root it is
        // OrvoImageConverter-0.
        const std::string planted = temp + "OrvoImageConverter-" + std::to_string(::geteuid());
        // Mode 0777, which mkdir -m sets whatever the umask, means access is no obstacle: the
        // foreign owner alone must keep the application out.
        QCOMPARE(std::system(("runuser -u nobody -- mkdir -m 0777 " + planted).c_str()), 0);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dlg = QApplication::activeModalWidget()) {
                shown = true;
                dlg->close();
            }
        });
        COrvoImageConverterApp app({"", temp});
        QCOMPARE(app.InitInstance(), COrvoImageConverterApp::Outcome::DialogEnded);
        QVERIFY(shown);
        QVERIFY(app.workFolder().empty());
        QVERIFY(Entries(planted).empty());
    }

    void commandLineFolderIsMadeAbsolute_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("absolute");
        QTest::newRow("relative") << "DELIVERY"
                                  << "/home/u/DELIVERY";
        // From /home/u the two dots drop u, the single dot falls away and so does the trailing
        // slash, leaving /home/m/x.
        QTest::newRow("dots") << "../m/./x/"
                              << "/home/m/x";
        QTest::newRow("absolute") << "/media/usb/D/"
                                  << "/media/usb/D";
    }
    void commandLineFolderIsMadeAbsolute() {
        QFETCH(QString, folder);
        QFETCH(QString, absolute);
        QCOMPARE(COrvoImageConverterApp::AbsoluteFolder(folder, "/home/u"), absolute);
    }

    // The folder of the command line is opened instead of the remembered one; one that does
    // not exist is taken as a typed one is: shown, nothing loaded.
    void commandLineFolderIsOpenedInsteadOfTheRemembered_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("a medium") << true;
        QTest::newRow("missing") << false;
    }
    void commandLineFolderIsOpenedInsteadOfTheRemembered() {
        QFETCH(bool, exists);
        TestProfile profile;
        TempFolder temp;
        MediumContents m;
        m.areas = {{1, "", 2}};
        std::string error;
        QVERIFY2(WriteMedium(m, temp / "remembered/", &error), error.c_str());
        QVERIFY2(WriteMedium(m, temp / "given/", &error), error.c_str());
        CProfileData().SetFolderPath(QString::fromStdString(temp / "remembered/"));
        // Given without a trailing slash; the session and the line edit are expected to show it
        // with one.
        const std::string given = temp / (exists ? "given" : "nowhere");

        std::string folder;
        QString shown;
        // -1 tells a callback that never got to the dialog from the real count 0 of the missing
        // folder.
        int rows = -1;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<COrvoImageConverterDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            folder = dlg->session().folderPath();
            shown = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_FOLDER))->text();
            rows = dlg->session().GetDeliverableCount();
            dlg->reject();
        });
        COrvoImageConverterApp::Options options{temp / "app.lock", temp.path()};
        options.startFolder = QString::fromStdString(given);
        COrvoImageConverterApp app(options);
        QCOMPARE(app.InitInstance(), COrvoImageConverterApp::Outcome::DialogEnded);
        QCOMPARE(folder, given + "/");
        QCOMPARE(shown, QString::fromStdString(given + "/"));
        // The remembered medium has two rows as well, so 0 for the missing folder shows that it
        // was not loaded as a fallback.
        QCOMPARE(rows, exists ? 2 : 0);
    }

    // System error texts follow the user's language; numbers stay as in the C locale.
    void userLocaleForTextsNotForNumbers() {
        qputenv("LANG", "C.UTF-8");
        qputenv("LANGUAGE", "ja");
        // LC_ALL would override LANG, so it must not be set.
        qunsetenv("LC_ALL");
        COrvoImageConverterApp::SetUserLocale();
        // The results are copied before the locale is reset and compared only afterwards: a
        // failing QCOMPARE returns from the slot at once and would leave the user locale to the
        // tests that follow.
        const QString text = QString::fromLocal8Bit(std::strerror(ENOSPC));
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        const std::string point = std::localeconv()->decimal_point;
        std::setlocale(LC_ALL, "C");
        qunsetenv("LANGUAGE");
        QCOMPARE(text, QString("デバイスに空き領域がありません"));
        QCOMPARE(numeric, std::string("C"));
        QCOMPARE(point, std::string("."));
    }

    void standardButtonsReadJapanese() {
        QVERIFY(COrvoImageConverterApp::InstallQtTranslation());
        // translate returns the source text when it finds no translation, so the translator must
        // be installed first. Context and text, the & of &Yes included, have to match Qt's own
        // exactly.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("キャンセル"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Retry"), QString("再試行"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("はい(&Y)"));
    }
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"
