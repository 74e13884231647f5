// The deliverable list of the main dialog: adding files, marks by state icon, space bar and
// context menu, areas and subtitles, and a long list.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "DialogHarness.h"

using namespace orvo;
using namespace orvo::test;

namespace {

// Area 1 with three registered PDFs, area 2 without photos.
MediumContents ThreePhotos() {
    MediumContents m;
    m.areas = {{.areaNo = 1, .name = "第一地区", .photos = 3}, {.areaNo = 2, .name = "第二地区"}};
    return m;
}

QList<int> Selected(const DialogHarness& h) {
    QList<int> rows;
    for (int r : h.List()->SelectedRows()) rows << r;
    return rows;
}

// Opens the list's context menu at `row` and returns its item texts; `choose` (when >= 0)
// is the item chosen, otherwise the menu is closed without a choice.
QStringList UseContextMenu(DialogHarness& h, int row, int choose, bool* shown = nullptr) {
    QStringList texts;
    bool appeared = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        appeared = true;
        for (QAction* a : menu->actions()) texts << a->text();
        if (choose >= 0) menu->actions().at(choose)->trigger();
        menu->close();
    });
    QWidget* viewport = h.List()->viewport();
    const QPoint at = h.List()->visualRect(h.dlg->model()->index(row, 2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QCoreApplication::processEvents();  // let the timer run when no menu was shown
    if (shown) *shown = appeared;
    return texts;
}

}  // namespace

class MainDialogListTest : public QObject {
    Q_OBJECT

private slots:
    // Three files in one go: rows appended once, files that are not files skipped, names
    // computed with PDFs first, the add-files folder from the first file taken.
    void addFilesInOneGo() {
        DialogHarness h;
        MediumContents m;
        m.areas = {{.areaNo = 1, .name = "第一地区"}, {.areaNo = 2, .name = "第二地区"}};
        h.RememberMedium(m);
        COrvoImageConverterDlg& dlg = h.Open();
        const std::string a = h.Outside("a.jpg");
        const std::string b = h.Outside("b.pdf");
        const std::string c = h.Outside("c.PDF");
        QSignalSpy inserted(dlg.model(), &QAbstractItemModel::rowsInserted);
        COpenFileDialogs::QueueAnswer(
            QStringList{QString::fromStdString(h.temp / "gone/x.pdf"), QString::fromStdString(a),
                        QString::fromStdString(h.temp / "photos"), QString::fromStdString(b),
                        QString::fromStdString(c)});
        QTest::mouseClick(h.Item(1013), Qt::LeftButton);

        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 2);
        QCOMPARE(h.Names(), QStringList({"TF1H1003.JPG", "TF1H1001.PDF", "TF1H1002.PDF"}));
        QCOMPARE(h.Cell(0, CDeliverableModel::kSubtitle), QString("a.jpg"));
        QCOMPARE(h.Cell(0, CDeliverableModel::kAreaNo), QString("1"));
        QCOMPARE(h.Marks(), QString("111"));
        QCOMPARE(dlg.addFilesFolder(), QString::fromStdString(h.temp / "photos/"));

        const auto requests = COpenFileDialogs::TakeRequests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].title, QString("追加する成果ファイルを選択して下さい。"));
        QCOMPARE(requests[0].filters.size(), size_t(2));
        QCOMPARE(requests[0].filters[0].label, QString("対象成果ファイル(*.pdf;*.jpg)"));
        QCOMPARE(requests[0].filters[0].extensions, QStringList({"pdf", "jpg"}));
        QCOMPARE(requests[0].filters[1].label, QString("全てのファイル(*.*)"));
        QVERIFY(requests[0].filters[1].extensions.isEmpty());

        // Cancelled: nothing changes.
        COpenFileDialogs::QueueAnswer(std::nullopt);
        QTest::mouseClick(h.Item(1013), Qt::LeftButton);
        QCOMPARE(h.Rows(), 3);
    }

    void clicksOnARow_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("names");
        const QStringList unchanged = {"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1003.PDF"};
        QTest::newRow("state icon toggles")
            << int(ClickAt::StateIcon) << int(Qt::NoModifier) << "101" << QList<int>{1}
            << QStringList({"TF1H1001.PDF", "", "TF1H1002.PDF"});
        QTest::newRow("text only selects")
            << int(ClickAt::Text) << int(Qt::NoModifier) << "111" << QList<int>{2} << unchanged;
        QTest::newRow("shift on the icon only selects")
            << int(ClickAt::StateIcon) << int(Qt::ShiftModifier) << "111" << QList<int>{0, 1, 2}
            << unchanged;
        QTest::newRow("ctrl on the icon only selects")
            << int(ClickAt::StateIcon) << int(Qt::ControlModifier) << "111" << QList<int>{0, 2}
            << unchanged;
    }
    void clicksOnARow() {
        QFETCH(int, at);
        QFETCH(int, modifiers);
        DialogHarness h;
        h.RememberMedium(ThreePhotos());
        h.Open();
        h.Select({0});
        // The toggle goes to row 1, selections to row 2 (after row 0 was selected).
        const int row = modifiers == Qt::NoModifier && at == int(ClickAt::StateIcon) ? 1 : 2;
        h.Click(row, ClickAt(at), Qt::KeyboardModifiers(modifiers));
        QTEST(h.Marks(), "marks");
        QTEST(h.Names(), "names");
        QTEST(Selected(h), "selected");
    }

    // The space bar gives every selected row the opposite of the first selected row's mark.
    void spaceBarOverAMixedSelection() {
        DialogHarness h;
        h.RememberMedium(ThreePhotos());
        h.Open();
        h.Click(1, ClickAt::StateIcon);
        QCOMPARE(h.Marks(), QString("101"));
        h.Select({0, 1});
        QTest::keyClick(h.List(), Qt::Key_Space);
        QCOMPARE(h.Marks(), QString("001"));
        QCOMPARE(h.Names(), QStringList({"", "", "TF1H1001.PDF"}));
        QCOMPARE(Selected(h), QList<int>({0, 1}));
        h.Select({1, 2});
        QTest::keyClick(h.List(), Qt::Key_Space);
        QCOMPARE(h.Marks(), QString("011"));
        QCOMPARE(h.Names(), QStringList({"", "TF1H1001.PDF", "TF1H1002.PDF"}));
    }

    void contextMenuCommands() {
        DialogHarness h;
        h.RememberMedium(ThreePhotos());
        h.Open();
        bool shown = true;
        UseContextMenu(h, 0, -1, &shown);
        QVERIFY(!shown);  // nothing selected: no menu

        h.Select({0, 2});
        QCOMPARE(UseContextMenu(h, 0, 1, &shown),
                 QStringList({"登録対象成果に設定", "登録対象から解除"}));
        QVERIFY(shown);
        QCOMPARE(h.Marks(), QString("010"));
        QCOMPARE(h.Names(), QStringList({"", "TF1H1001.PDF", ""}));
        UseContextMenu(h, 0, 0);
        QCOMPARE(h.Marks(), QString("111"));
        QCOMPARE(h.Names(), QStringList({"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1003.PDF"}));
    }

    // Two rows selected: the subtitle box says so and is disabled; choosing an area moves
    // both and renumbers both areas.
    void areaChosenForTwoRows() {
        DialogHarness h;
        h.RememberMedium(ThreePhotos());
        h.Open();
        auto* combo = qobject_cast<QComboBox*>(h.Item(1019));
        auto* subtitle = qobject_cast<QLineEdit*>(h.Item(1002));

        h.Select({1});
        QCOMPARE(subtitle->text(), QString("①測量標1-2～"));
        QVERIFY(subtitle->isEnabled());
        h.Select({0, 2});
        QCOMPARE(subtitle->text(), QString("（複数成果選択中）"));
        QVERIFY(!subtitle->isEnabled());
        QVERIFY(combo->isEnabled());
        QCOMPARE(combo->currentText(), QString("1 : 第一地区"));

        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QString("2 : 第二地区"));
        QCOMPARE(h.Names(), QStringList({"TF2H1001.PDF", "TF1H1001.PDF", "TF2H1002.PDF"}));
        QCOMPARE(h.Cell(0, CDeliverableModel::kAreaNo), QString("2"));
        QCOMPARE(h.Cell(1, CDeliverableModel::kAreaNo), QString("1"));

        // Selecting a row shows its area; nothing selected disables both boxes.
        h.Select({1});
        QCOMPARE(combo->currentText(), QString("1 : 第一地区"));
        h.List()->clearSelection();
        QVERIFY(!combo->isEnabled());
        QVERIFY(!subtitle->isEnabled());
        QVERIFY(subtitle->text().isEmpty());
    }

    // Tab stores the subtitle and moves to the list; leaving otherwise stores it too, in the
    // row that was selected while it was typed. Names are not recomputed.
    void subtitleCommit() {
        DialogHarness h;
        h.RememberMedium(ThreePhotos());
        h.Open();
        auto* subtitle = qobject_cast<QLineEdit*>(h.Item(1002));
        QSignalSpy changed(h.dlg->model(), &QAbstractItemModel::dataChanged);

        h.Select({0});
        DialogHarness::TypeCommitted(subtitle, "境界標①～設置");
        QCOMPARE(subtitle->text(), QString("境界標①～設置"));
        QTest::keyClick(subtitle, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h.List()));
        QCOMPARE(h.dlg->session().GetDeliverable(0).subtitle, std::string("境界標①～設置"));
        QCOMPARE(h.Cell(0, CDeliverableModel::kSubtitle), QString("境界標①～設置"));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last()[0].toModelIndex().row(), 0);
        QCOMPARE(changed.last()[1].toModelIndex().row(), 0);

        DialogHarness::TypeCommitted(subtitle, "後の副題");
        QTest::keyClick(subtitle, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != subtitle);
        QVERIFY(QApplication::focusWidget() != h.List());
        QCOMPARE(h.dlg->session().GetDeliverable(0).subtitle, std::string("後の副題"));

        DialogHarness::TypeCommitted(subtitle, "一行目へ");
        h.Click(1, ClickAt::Text);
        QCOMPARE(h.dlg->session().GetDeliverable(0).subtitle, std::string("一行目へ"));
        QCOMPARE(h.dlg->session().GetDeliverable(1).subtitle, std::string("①測量標1-2～"));
        QCOMPARE(subtitle->text(), QString("①測量標1-2～"));
        QCOMPARE(h.Names(), QStringList({"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1003.PDF"}));
    }

    // 20,000 rows: a toggle repaints only the rows whose name or mark changed.
    void longListRefreshesOnlyChangedRows() {
        DialogHarness h;
        MediumContents m;
        m.areas = {{.areaNo = 1, .name = "第一地区"}};
        h.RememberMedium(m);
        COrvoImageConverterDlg& dlg = h.Open();
        const QString pdf = QString::fromStdString(h.Outside("p.pdf"));
        const QString jpg = QString::fromStdString(h.Outside("j.jpg"));
        QStringList paths;
        for (int i = 0; i < 10000; ++i) paths << pdf << jpg;
        COpenFileDialogs::QueueAnswer(paths);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(h.Item(1013), Qt::LeftButton);
        QCOMPARE(h.Rows(), 20000);
        QCOMPARE(h.Cell(19999, CDeliverableModel::kRegisteredName), QString("TF1H120000.JPG"));
        qInfo("adding 20000 files: %lld ms", timer.elapsed());

        QSignalSpy changed(dlg.model(), &QAbstractItemModel::dataChanged);
        h.List()->scrollToBottom();
        timer.restart();
        h.Click(19999, ClickAt::StateIcon);  // the last JPEG: only its own row changes
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 19999);
        QCOMPARE(changed[0][1].toModelIndex().row(), 19999);

        changed.clear();
        h.List()->scrollToTop();
        h.Click(1, ClickAt::StateIcon);  // the first JPEG: every later JPEG is renumbered
        int rows = 0;
        for (const QList<QVariant>& args : changed)
            rows += args[1].toModelIndex().row() - args[0].toModelIndex().row() + 1;
        QCOMPARE(rows, 9999);  // rows 1, 3, 5, ..., 19997
        QCOMPARE(h.Cell(3, CDeliverableModel::kRegisteredName), QString("TF1H110001.JPG"));
        qInfo("two toggles on 20000 rows: %lld ms", timer.elapsed());
    }
};

QTEST_MAIN(MainDialogListTest)
#include "MainDialogListTest.moc"
