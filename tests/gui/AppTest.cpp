// The application object: one copy per machine, the work folder's life around the dialog,
// Qt's Japanese texts.
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include "TempFolder.h"
#include "TestProfile.h"
#include "core/io/MultiRunCheck.h"
#include "gui/app/OrvoImageConverterApp.h"
#include "gui/app/OrvoImageConverterDlg.h"

using namespace orvo;
using namespace orvo::test;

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
            existed = Exists(seen);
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
        MultiRunCheck next(lock);
        QVERIFY(next.isFirstInstance);
        QCOMPARE(QCoreApplication::applicationName(), QString::fromUtf8(kAppName));
    }

    void standardButtonsReadJapanese() {
        QVERIFY(COrvoImageConverterApp::InstallQtTranslation());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("キャンセル"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Retry"), QString("再試行"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("はい(&Y)"));
    }
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"
