// The findings list of a medium check: rows as plain text, sorting by a column, and the bytes
// of the CSV report written through the folder picker.
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <QtTest>

#include "gui/app/CheckFindingsDialog.h"
#include "gui/dialogs/SelectFolder.h"

using namespace orvo;

namespace {

// Three findings picked for their edge cases: one error between two warnings, so a severity sort
// has to move it; a line number of 0, shown as an empty cell; and text with a comma, quotes, "&",
// markup and line breaks, which the cells, the tooltips and the CSV must carry unchanged.
MediumCheckReport SampleReport() {
    MediumCheckReport report;
    report.mediumFound = true;
    report.findings = {
        {FindingSeverity::Warning, "machine-dependent-character", "INDEX_D.XML", 12,
         "JIS X 0208 にない文字があります: ①"},
        {FindingSeverity::Error, "listed-file-missing", "SURVEY/TISEKI/SURV_TSK.XML", 9,
         "「a,\"b\"<b>c</b>」がありません。\n2行目"},
        {FindingSeverity::Warning, "file-not-listed", "SURVEY/TISEKI/WORK/F1PROC_1/A&B.pdf", 0,
         "記載されていません。\n<i>A&B.pdf</i>"},
    };
    return report;
}

// Rows count as the view shows them: the read goes through the view's own model, so after a sort
// row 0 is the top row, not the first finding of the report.
QString Cell(const QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data(Qt::DisplayRole).toString();
}

// What a tooltip shows: like QToolTip, rich text when it looks like rich text.
QString ShownToolTip(const QTreeView* view, int row, int column) {
    const QString tip = view->model()->index(row, column).data(Qt::ToolTipRole).toString();
    if (!Qt::mightBeRichText(tip)) return tip;
    // Markup in an unescaped tooltip would vanish here: "<b>c</b>" comes back from the document as
    // "c" and no longer equals its cell. Escaped text comes back as written.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText().replace(QChar::Nbsp, u' ');
}

}  // namespace

class CheckFindingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. The folder answers are static and outlive a
    // dialog, so one left unused by a failed test would answer the picker of the next.
    void cleanup() { CFolderDialogs::ClearAnswers(); }

    void showsEveryFindingAsPlainText() {
        CCheckFindingsDialog dialog(SampleReport(), "/media/m");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QTreeView* view = dialog.view();
        QCOMPARE(view->model()->rowCount(), 3);
        // No sort has been asked for yet, so the rows stand in report order.
        QCOMPARE(Cell(view, 0, CCheckFindingsDialog::kSeverity), QString("警告"));
        QCOMPARE(Cell(view, 1, CCheckFindingsDialog::kSeverity), QString("エラー"));
        QCOMPARE(Cell(view, 1, CCheckFindingsDialog::kCode), QString("listed-file-missing"));
        QCOMPARE(Cell(view, 1, CCheckFindingsDialog::kFile), QString("SURVEY/TISEKI/SURV_TSK.XML"));
        QCOMPARE(Cell(view, 1, CCheckFindingsDialog::kLine), QString("9"));
        QCOMPARE(Cell(view, 2, CCheckFindingsDialog::kLine), QString());  // no line
        QCOMPARE(Cell(view, 1, CCheckFindingsDialog::kMessage),
                 QString("「a,\"b\"<b>c</b>」がありません。\n2行目"));
        // Tooltips too, whether the markup or an "&" comes first or after a line break.
        for (int row = 0; row < 3; ++row) {
            for (int column : {CCheckFindingsDialog::kFile, CCheckFindingsDialog::kMessage})
                QCOMPARE(ShownToolTip(view, row, column), Cell(view, row, column));
        }
        QVERIFY(!view->model()
                     ->index(0, CCheckFindingsDialog::kSeverity)
                     .data(Qt::DecorationRole)
                     .isNull());
    }

    void sortsByAColumn_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("codes");
        // Lines compare as numbers: 0, 9, 12. As text, "12" would come before "9".
        QTest::newRow("line ascending")
            << int(CCheckFindingsDialog::kLine) << int(Qt::AscendingOrder)
            << QStringList{"file-not-listed", "listed-file-missing", "machine-dependent-character"};
        QTest::newRow("line descending")
            << int(CCheckFindingsDialog::kLine) << int(Qt::DescendingOrder)
            << QStringList{"machine-dependent-character", "listed-file-missing", "file-not-listed"};
        // The two warnings tie and keep their report order.
        QTest::newRow("severity: errors first")
            << int(CCheckFindingsDialog::kSeverity) << int(Qt::AscendingOrder)
            << QStringList{"listed-file-missing", "machine-dependent-character", "file-not-listed"};
        // INDEX_D.XML comes first by its I; the other two share SURVEY/TISEKI/ and then differ at
        // SURV_TSK.XML against WORK, S before W.
        QTest::newRow("file") << int(CCheckFindingsDialog::kFile) << int(Qt::AscendingOrder)
                              << QStringList{"machine-dependent-character", "listed-file-missing",
                                             "file-not-listed"};
    }
    void sortsByAColumn() {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, codes);
        CCheckFindingsDialog dialog(SampleReport(), "/media/m");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.view()->sortByColumn(column, Qt::SortOrder(order));
        QStringList shown;
        // Each sample finding has its own code, so the codes read from top to bottom give the
        // whole order.
        for (int row = 0; row < 3; ++row)
            shown << Cell(dialog.view(), row, CCheckFindingsDialog::kCode);
        QCOMPARE(shown, codes);
    }

    void savesTheCsvReportOutsideTheMedium() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString medium = dir.filePath("medium");
        const QString reports = dir.filePath("reports");
        QVERIFY(QDir().mkpath(medium) && QDir().mkpath(reports));
        CCheckFindingsDialog dialog(SampleReport(), medium);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Inside the medium: nothing is written.
        CFolderDialogs::QueueAnswer(medium);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(dialog.savedPath().isEmpty());
        QVERIFY(QDir(medium).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

        CFolderDialogs::QueueAnswer(reports);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(dialog.savedPath(), reports + "/検査結果.csv");
        QFile file(dialog.savedPath());
        // Opened without QIODevice::Text, which would turn each CRLF into LF and hide the line
        // ends from the comparison.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "重要度,コード,ファイル,行,内容\r\n"
            "警告,machine-dependent-character,INDEX_D.XML,12,JIS X 0208 にない文字があります: ①\r\n"
            "エラー,listed-file-missing,SURVEY/TISEKI/SURV_TSK.XML,9,"
            "\"「a,\"\"b\"\"<b>c</b>」がありません。\n2行目\"\r\n"
            "警告,file-not-listed,SURVEY/TISEKI/WORK/F1PROC_1/A&B.pdf,,"
            "\"記載されていません。\n<i>A&B.pdf</i>\"\r\n";
        QCOMPARE(file.readAll(), expected);

        // A second report does not replace the first.
        CFolderDialogs::QueueAnswer(reports);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(dialog.savedPath(), reports + "/検査結果(2).csv");
        QCOMPARE(QDir(reports).entryList(QDir::Files).size(), 2);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it brings in the
// meta-object code of a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(CheckFindingsDialogTest)
#include "CheckFindingsDialogTest.moc"
