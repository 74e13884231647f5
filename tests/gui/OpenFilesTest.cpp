// The open-files dialog: its filters admit files whatever the letter case of their
// extension, show their given labels, and tests answer it without blocking.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui/dialogs/OpenFiles.h"

using namespace orvo;

namespace {

// The first filter limits by extension; the second has an empty extension list, which admits every
// file.
OPENFILESREQUEST Request(const QString& folder) {
    return {"追加する成果ファイルを選択して下さい。",
            folder,
            {{"対象成果ファイル(*.pdf;*.jpg)", {"pdf", "jpg"}}, {"全てのファイル(*.*)", {}}}};
}

// The file names the dialog lists in `folder`, once its model has read the folder.
QStringList Listed(QFileDialog& dialog, const QString& folder) {
    // Looks inside Qt's own widget dialog; a native platform dialog would have no such child,
    // hence the fallback entry that makes the comparison fail readably.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model) return {"no model"};
    const QModelIndex dir = model->index(folder);
    QTest::qWait(0);
    // Fetching is asynchronous, so each round lets events run; the limit of 100 rounds keeps a
    // stuck model from hanging the test.
    for (int i = 0; i < 100 && model->canFetchMore(dir); ++i) {
        model->fetchMore(dir);
        QTest::qWait(10);
    }
    QStringList names;
    QElapsedTimer timer;
    timer.start();
    // The model fills in the background; wait until the count settles.
    int last = -1;
    // Counts of 0, 4, 4 end the wait at the third reading. Zero never counts as settled, so an
    // empty listing takes the full 3 seconds.
    while (timer.elapsed() < 3000) {
        QTest::qWait(50);
        const int count = model->rowCount(dir);
        if (count == last && count > 0) break;
        last = count;
    }
    for (int r = 0; r < model->rowCount(dir); ++r)
        names << model->index(r, 0, dir).data().toString();
    // Makes the result independent of the model's order. QString compares by character code, so
    // capitals come first: B.PDF, D.JPG, a.pdf, c.jpg.
    names.sort();
    return names;
}

}  // namespace

class OpenFilesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, so an answer left over by a failed test cannot reach the next
    // one.
    void cleanup() { COpenFileDialogs::ClearAnswers(); }

    void patternsIgnoreLetterCase() {
        // Each letter becomes a bracket pair of both cases, a digit stays as it is, and no
        // extensions at all give "*".
        QCOMPARE(CaseInsensitivePatterns({"x", {"pdf", "jpg"}}),
                 QStringList({"*.[pP][dD][fF]", "*.[jJ][pP][gG]"}));
        QCOMPARE(CaseInsensitivePatterns({"x", {"7z"}}), QStringList({"*.7[zZ]"}));
        QCOMPARE(CaseInsensitivePatterns({"x", {}}), QStringList({"*"}));
    }

    void realDialogShowsLabelsAndAdmitsBothCases() {
        QTemporaryDir tmp;
        const QString folder = QDir::cleanPath(tmp.path());
        // f.jpeg and noext check that the filter matches the whole extension: both must be missing
        // under the first filter and appear under the second.
        for (const char* name : {"a.pdf", "B.PDF", "c.jpg", "D.JPG", "e.txt", "f.jpeg", "noext"}) {
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The dialog has no parent to delete it, so the test owns it.
        const std::unique_ptr<QFileDialog> dialog(MakeOpenFilesDialog(nullptr, Request(folder)));
        QCOMPARE(dialog->windowTitle(), QString("追加する成果ファイルを選択して下さい。"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(types);
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->itemText(0), QString("対象成果ファイル(*.pdf;*.jpg)"));
        QCOMPARE(types->itemText(1), QString("全てのファイル(*.*)"));
        QCOMPARE(QDir::cleanPath(dialog->directory().absolutePath()), folder);

        dialog->show();
        QCOMPARE(Listed(*dialog, folder), QStringList({"B.PDF", "D.JPG", "a.pdf", "c.jpg"}));
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        QCOMPARE(Listed(*dialog, folder),
                 QStringList({"B.PDF", "D.JPG", "a.pdf", "c.jpg", "e.txt", "f.jpeg", "noext"}));
    }

    void queuedAnswers() {
        // Filled beforehand to show that a cancelled dialog returns false and leaves the caller's
        // list untouched, while the second answer replaces it.
        QStringList paths{"/kept"};
        COpenFileDialogs::QueueAnswer(std::nullopt);
        COpenFileDialogs::QueueAnswer(QStringList{"/a/x.pdf", "/b/y.jpg"});
        QVERIFY(!GetOpenFileNames(nullptr, Request("/first"), paths));
        QCOMPARE(paths, QStringList{"/kept"});
        QVERIFY(GetOpenFileNames(nullptr, Request("/second"), paths));
        QCOMPARE(paths, QStringList({"/a/x.pdf", "/b/y.jpg"}));
        const auto requests = COpenFileDialogs::TakeRequests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].initialFolder, QString("/first"));
        QCOMPARE(requests[1].initialFolder, QString("/second"));
    }
};

QTEST_MAIN(OpenFilesTest)
#include "OpenFilesTest.moc"
