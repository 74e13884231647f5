/*
 * Tests folder selection in three ways: through the helper functions, through answers queued in
 * place of a dialog, and through a real QFileDialog driven by a timer. The slots share one
 * temporary folder tree, which is built once before they run. In the real dialog tests
 * SelectFolder blocks until the dialog closes, so the code that operates the dialog has to be
 * armed before that call.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "gui/dialogs/SelectFolder.h"

using namespace orvo;

namespace {

// Runs `act` on the file dialog as soon as it is shown modally.
void WhenFileDialogShown(std::function<void(QFileDialog*)> act) {
    // The caller is stuck inside the modal dialog, so this timer, served by the dialog's own event
    // loop, looks every 10 ms for an active file dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopping before `act` keeps it to a single run, even if `act` lets further events
            // through.
            timer->stop();
            // Deleting the timer at once would destroy the lambda that is still running, along
            // with its copy of `act`.
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

}  // namespace

class SelectFolderTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Cleaned and without a trailing slash, so that plain string comparison with returned paths
    // works.
    QString root;

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        root = QDir::cleanPath(tmp.path());
        QVERIFY(QDir(root).mkpath("media/SURVEY"));
        QVERIFY(QDir(root).mkpath("other"));
        // An empty file is enough: it serves as an existing path that is not a folder.
        QFile file(root + "/media/INDEX_D.XML");
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Runs after each test function, also after a failed one, so an unused answer cannot reach the
    // next test.
    void cleanup() { CFolderDialogs::ClearAnswers(); }

    void requestDefaults() {
        const BROWSEREQUEST none = EffectiveFolderRequest(nullptr);
        QCOMPARE(none.prompt, QString("フォルダを選択して下さい"));
        QVERIFY(none.root.isEmpty() && none.initialFolder.isEmpty());
        // The fields are prompt, initial folder and root. The trailing slash of the folder is
        // expected to go, and the root "*" to become empty, meaning no limit.
        const BROWSEREQUEST given{"INDEX_D.XMLを格納しているフォルダを選択して下さい。",
                                  root + "/media/", "*"};
        const BROWSEREQUEST r = EffectiveFolderRequest(&given);
        QCOMPARE(r.prompt, given.prompt);
        QCOMPARE(r.initialFolder, root + "/media");
        QVERIFY(r.root.isEmpty());
    }

    void insideFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("inside");
        QTest::newRow("same") << "/a/b"
                              << "/a/b/" << true;
        QTest::newRow("below") << "/a/b/c"
                               << "/a/b" << true;
        // "/a/bc" begins with the text "/a/b" but is its sibling, so a bare prefix comparison
        // would wrongly accept it.
        QTest::newRow("prefix only") << "/a/bc"
                                     << "/a/b" << false;
        // The path cleans to "/a/x", so the dots have to be resolved before comparing.
        QTest::newRow("dot-dot out") << "/a/b/../x"
                                     << "/a/b" << false;
        // The base already ends in a slash; appending another before comparing would look for "//"
        // and miss "/x".
        QTest::newRow("file-system root") << "/x"
                                          << "/" << true;
    }
    void insideFolder() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(bool, inside);
        QCOMPARE(IsInsideFolder(path, base), inside);
    }

    void queuedAnswers() {
        QString path = "unchanged";
        // An empty optional stands for a cancelled dialog, which must leave the caller's path as
        // it was.
        CFolderDialogs::QueueAnswer(std::nullopt);
        QVERIFY(!SelectFolder(nullptr, nullptr, path));
        QCOMPARE(path, QString("unchanged"));

        const BROWSEREQUEST limited{"", "", root + "/media"};
        CFolderDialogs::QueueAnswer(root + "/other");  // outside the root
        QVERIFY(!SelectFolder(nullptr, &limited, path));
        CFolderDialogs::QueueAnswer(root + "/media/INDEX_D.XML");  // not a folder
        QVERIFY(!SelectFolder(nullptr, &limited, path));
        QCOMPARE(path, QString("unchanged"));

        // An accepted answer comes back without its trailing slash.
        CFolderDialogs::QueueAnswer(root + "/media/SURVEY/");
        QVERIFY(SelectFolder(nullptr, &limited, path));
        QCOMPARE(path, root + "/media/SURVEY");
        // Here the slash is the whole path, so trimming trailing slashes must not empty it.
        CFolderDialogs::QueueAnswer("/");
        QVERIFY(SelectFolder(nullptr, nullptr, path));
        QCOMPARE(path, QString("/"));

        // No earlier slot calls SelectFolder, so the five requests are the five calls above,
        // refused and cancelled ones included. Index 1 is the first call with `limited`.
        const std::vector<BROWSEREQUEST> requests = CFolderDialogs::TakeRequests();
        QCOMPARE(requests.size(), size_t(5));
        QCOMPARE(requests[0].prompt, QString("フォルダを選択して下さい"));
        QCOMPARE(requests[1].root, root + "/media");
    }

    // With no answer queued, SelectFolder opens a real dialog. The lambda records what it finds
    // there and picks a folder; the checks follow once the call has returned.
    void realDialogConfirmsAFolder() {
        const BROWSEREQUEST req{"INDEX_D.XMLを格納しているフォルダを選択して下さい。",
                                root + "/media/", "*"};
        QString seenTitle, seenDirectory;
        // Starts at a mode other than the expected one, so the comparison fails if the lambda
        // never ran.
        QFileDialog::FileMode seenMode = QFileDialog::AnyFile;
        bool dirsOnly = false;
        WhenFileDialogShown([&](QFileDialog* dlg) {
            seenTitle = dlg->windowTitle();
            seenDirectory = QDir::cleanPath(dlg->directory().absolutePath());
            seenMode = dlg->fileMode();
            dirsOnly = dlg->testOption(QFileDialog::ShowDirsOnly);
            dlg->selectFile(root + "/media/SURVEY");
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dlg, "accept");
        });
        QString path;
        QVERIFY(SelectFolder(nullptr, &req, path));
        QCOMPARE(path, root + "/media/SURVEY");
        QCOMPARE(seenTitle, req.prompt);
        QCOMPARE(seenDirectory, root + "/media");
        QCOMPARE(seenMode, QFileDialog::Directory);
        QVERIFY(dirsOnly);
    }

    void realDialogCancelAndRoot() {
        const BROWSEREQUEST req{"", root + "/other", root + "/media"};
        QString seenDirectory;
        WhenFileDialogShown([&](QFileDialog* dlg) {
            // An initial folder outside the root starts at the root.
            seenDirectory = QDir::cleanPath(dlg->directory().absolutePath());
            // Navigating out of the root snaps back.
            dlg->setDirectory(root + "/other");
            // Emitted by hand in place of a user entering the folder. The next check expects the
            // root again as soon as the emit returns, so the correction has to happen directly in
            // the signal's handler.
            emit dlg->directoryEntered(root + "/other");
            QCOMPARE(QDir::cleanPath(dlg->directory().absolutePath()), root + "/media");
            dlg->reject();
        });
        QString path = "unchanged";
        QVERIFY(!SelectFolder(nullptr, &req, path));
        QCOMPARE(path, QString("unchanged"));
        QCOMPARE(seenDirectory, root + "/media");
    }
};

// Creates the QApplication the dialogs need. The .moc include that follows is required because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SelectFolderTest)
#include "SelectFolderTest.moc"
