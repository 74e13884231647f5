/*
 * Runs dialogs built from JSON templates on a real Qt event loop and checks the pixels, focus
 * moves and profile entries that result. Most tests turn a small fixture into a DialogTemplate,
 * open it as a TestDialog, drive it with key presses, clicks or resizes, and compare what the
 * widgets report. The state shared between dialogs is the profile: one dialog writes its placement
 * on closing and the next reads it on opening. The tests therefore close a dialog before they read
 * the profile or open its successor.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include "TestProfile.h"
#include "core/fileops/Prompt.h"
#include "gui/app/Settings.h"
#include "gui/dialogs/AppName.h"
#include "gui/dialogs/QtFontEnvironment.h"
#include "gui/dialogs/QumDialog.h"

using namespace orvo;

namespace {

// Profile section under which TestDialog keeps its placement unless told otherwise. StoredRect
// reads the same one, so both must change together.
constexpr const char* kSection = "TestDlg";

// A small dialog that fits the offscreen screen (800 × 600) several times over.
const char* kSmallTemplate = R"({
  "cx": 160, "cy": 100, "caption": "Test",
  "controls": [
    {"id": -1, "class": "static", "text": "Folder:", "x": 4, "y": 4, "cx": 40, "cy": 8},
    {"id": 1000, "class": "edit", "x": 4, "y": 14, "cx": 120, "cy": 14, "style": ["border"],
     "anchor": ["SIZ_SIZE_X"]},
    {"id": 1001, "class": "button", "text": "...", "x": 128, "y": 14, "cx": 28, "cy": 14,
     "anchor": ["SIZ_MOVE_X"]},
    {"id": 1012, "class": "list", "x": 4, "y": 32, "cx": 152, "cy": 40, "style": ["report"],
     "anchor": ["SIZ_SIZE_X", "SIZ_SIZE_Y"]},
    {"id": 1002, "class": "edit", "x": 4, "y": 78, "cx": 100, "cy": 14, "style": ["border"],
     "anchor": ["SIZ_MOVE_Y", "SIZ_SIZE_X"]},
    {"id": 1, "class": "button", "text": "OK", "x": 108, "y": 82, "cx": 24, "cy": 14,
     "style": ["default"], "anchor": ["SIZ_MOVE_X", "SIZ_MOVE_Y"]},
    {"id": 2, "class": "button", "text": "Cancel", "x": 134, "y": 82, "cx": 24, "cy": 14,
     "anchor": ["SIZ_MOVE_X", "SIZ_MOVE_Y"]}
  ]})";

// Stops the whole run when a fixture doesn't parse, so callers can use the result without a check.
// The caller gets its own copy and may alter it, as the test with a height of 2000 does.
DialogTemplate Template(const char* json) {
    TemplateLoad load = ParseDialogTemplate(json);
    if (!load.tmpl) qFatal("fixture template: %s", qPrintable(load.error));
    return *load.tmpl;
}

// Configured as the main dialog configures itself: size control, no maximum size, template
// anchors, stored placement. Records the focus notifications.
class TestDialog : public CQumDialog {
public:
    // `section` names the profile section for the placement: two dialogs with the same one inherit
    // each other's position, while a different one keeps them apart.
    TestDialog(const DialogTemplate& t, FontEnvironment env = QtFontEnvironment(),
               const QString& section = kSection)
        : CQumDialog(t, nullptr, std::move(env)) {
        CreateSizControl(section);
    }
    explicit TestDialog(const QString& path) : CQumDialog(path) { CreateSizControl(kSection); }

    // Focus events in order of arrival. Tests compare the whole list, so it has to be cleared once
    // the starting focus has settled.
    QStringList notifications;

protected:
    // The base class goes first, then the size limit is lifted, then the anchors are attached.
    // Attaching takes the current size as the minimum, so the dialog must already have its
    // template size here.
    bool OnInitDialog() override {
        CQumDialog::OnInitDialog();
        SetMaxTrackSize(0, 0);
        AttachTemplateLayout();
        return true;
    }
    // The "code" pair and the plain pair below are logged under different words, so that a test
    // can see both which of them came and in what order.
    void OnChildSetFocusCode(int id) override { notifications << QString("setcode %1").arg(id); }
    void OnChildKillFocusCode(int id) override { notifications << QString("killcode %1").arg(id); }
    void OnChildSetFocus(int id) override { notifications << QString("set %1").arg(id); }
    void OnChildKillFocus(int id) override { notifications << QString("kill %1").arg(id); }
};

// Finds a control by object name: "ctl_" plus the id, or "static_" plus the row in the template
// for id -1. The result is null when the name exists but the widget is not a T, so a lookup also
// checks the type.
template <typename T = QWidget>
T* Control(const QWidget& dlg, const QString& name) {
    return dlg.findChild<T*>(name);
}

// Reads the four edges back from the profile, not from a window. Right and bottom are left plus
// width and top plus height, one more than QRect::right() and QRect::bottom() give.
PlaceRect StoredRect(const QString& section = kSection) {
    return {CProfile::Get(settings::kPlaceLeft, section),
            CProfile::Get(settings::kPlaceTop, section),
            CProfile::Get(settings::kPlaceRight, section),
            CProfile::Get(settings::kPlaceBottom, section)};
}

}  // namespace

// Has no members: each slot builds its own dialogs and can be run alone.
class QumDialogTest : public QObject {
    Q_OBJECT

private slots:
    void mainTemplateBuildsEveryControlFromDialogUnits() {
        // Declared before the dialog here and in the other tests, so that it is destroyed after it
        // and still exists while the dialog closes.
        test::TestProfile profile;
        TestDialog dlg{QString::fromUtf8(kOrvoImageConverterDlgTemplate)};
        QVERIFY2(dlg.HasTemplate(), qPrintable(dlg.TemplateError()));
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8(kAppName));
        const DialogBaseUnits base = dlg.BaseUnits();
        QVERIFY(base.x > 0 && base.y > 0);
        // The expected size is computed from the dialog's own base units, not written in pixels,
        // so the test holds for whatever font the machine supplies.
        QCOMPARE(dlg.size(), MapDialogRect(base, 0, 0, 319, 366).size());

        // These 20 ids are fewer than the 22 controls counted below, as labels with id -1, such as
        // static_0, can't be looked up by id.
        const QList<int> ids = {1000, 1001, 1014, 1015, 1020, 1013, 1022, 1024, 1023, 1025,
                                1030, 1012, 1016, 1018, 1019, 1017, 1002, 1031, 1,    2};
        for (int id : ids) QVERIFY2(dlg.GetDlgItem(id), qPrintable(QString::number(id)));
        QCOMPARE(dlg.Template()->controls.size(), size_t(22));
        for (size_t row = 0; row < dlg.Template()->controls.size(); ++row) {
            const DialogControlTemplate& c = dlg.Template()->controls[row];
            // Labels share the id -1, so the row tells them apart: a label in row 0 is "static_0",
            // while id 1012 is "ctl_1012" in any row.
            const QString name =
                c.id == -1 ? QString("static_%1").arg(row) : QString("ctl_%1").arg(c.id);
            QWidget* w = Control(dlg, name);
            QVERIFY2(w, qPrintable(name));
            QRect expected = MapDialogRect(base, c.x, c.y, c.cx, c.cy);
            // The height of a combo is taken from the widget itself, which leaves only its
            // position and width to be compared with the template.
            if (c.kind == "combo") expected.setHeight(w->height());
            QCOMPARE(w->geometry(), expected);
        }
        QCOMPARE(Control<QLabel>(dlg, "static_0")->text(), QString("納品媒体フォルダ:"));
        QCOMPARE(Control<QPushButton>(dlg, "ctl_1")->text(), QString("変換"));
        QVERIFY(Control<QPushButton>(dlg, "ctl_1")->isDefault());
        QCOMPARE(Control<QPushButton>(dlg, "ctl_2")->text(), QString("閉じる"));
        QCOMPARE(Control<QPushButton>(dlg, "ctl_1031")->text(), QString("検査"));
        QCOMPARE(Control<QGroupBox>(dlg, "ctl_1016")->title(), QString("成果ファイル情報"));
        QVERIFY(Control<QTreeWidget>(dlg, "ctl_1012"));
        QVERIFY(Control<QComboBox>(dlg, "ctl_1019"));
        QVERIFY(Control<QLineEdit>(dlg, "ctl_1002"));
    }

    // A control put in place of a template control takes its place, name, id, tab position
    // and anchors.
    void replacedControlKeepsItsPlace() {
        test::TestProfile profile;
        TestDialog dlg(Template(kSmallTemplate));
        // Taken before the swap, because afterwards id 1012 leads to the table.
        const QRect geometry = dlg.GetDlgItem(1012)->geometry();
        auto* table = new QTableView;
        QVERIFY(dlg.ReplaceDlgItem(1012, table));
        // An unknown id is refused. The table offered here has the dialog as parent and is deleted
        // with it, although it never becomes a control.
        QVERIFY(!dlg.ReplaceDlgItem(4711, new QTableView(&dlg)));
        QCOMPARE(dlg.GetDlgItem(1012), static_cast<QWidget*>(table));
        QCOMPARE(table->parentWidget(), static_cast<QWidget*>(&dlg));
        QCOMPARE(table->geometry(), geometry);
        QCOMPARE(table->objectName(), QString("ctl_1012"));
        // The viewport is a child of the table, yet it must resolve to the id of the control
        // around it.
        QCOMPARE(dlg.GetDlgCtrlID(table->viewport()), 1012);
        QVERIFY(dlg.findChildren<QTreeWidget*>().isEmpty());
        // The button 1001 comes just before the list in the template, so the table must follow it
        // in the tab order too.
        QCOMPARE(dlg.GetDlgItem(1001)->nextInFocusChain(), static_cast<QWidget*>(table));

        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(table->isVisible());
        dlg.resize(dlg.size() + QSize(30, 20));
        // The list was anchored to grow both ways; the table grows by the same 30 and 20 pixels
        // only if it took over those anchors.
        QCOMPARE(table->geometry(), geometry.adjusted(0, 0, 30, 20));
        dlg.reject();
    }

    void missingTemplateIsReported() {
        test::TestProfile profile;
        CQumDialog dlg(":/templates/none.json");
        QVERIFY(!dlg.HasTemplate());
        QVERIFY(dlg.TemplateError().contains("none.json"));
        // Without a template the call returns -1 at once; entering a modal loop here would hang
        // the test.
        QCOMPARE(dlg.DoModal(), -1);
        // Three templates that are valid JSON but must be rejected: an unknown control class, the
        // id 5 used twice, and an unknown anchor name.
        QVERIFY(!ParseDialogTemplate(R"({"cx": 10, "cy": 10, "controls": [
            {"id": 5, "class": "slider", "x": 0, "y": 0, "cx": 1, "cy": 1}]})")
                     .tmpl);
        QVERIFY(!ParseDialogTemplate(R"({"cx": 10, "cy": 10, "controls": [
            {"id": 5, "class": "edit", "x": 0, "y": 0, "cx": 1, "cy": 1},
            {"id": 5, "class": "edit", "x": 0, "y": 0, "cx": 1, "cy": 1}]})")
                     .tmpl);
        QVERIFY(!ParseDialogTemplate(R"({"cx": 10, "cy": 10, "controls": [
            {"id": 5, "class": "edit", "x": 0, "y": 0, "cx": 1, "cy": 1, "anchor": ["LEFT"]}]})")
                     .tmpl);
    }

    // Screen scaling on a 1920 × 1200 screen gives the template font 14 pt instead of 9.
    void fontChoiceResizesTheWholeDialog() {
        test::TestProfile profile;
        // Screen size and installed font are fixed by hand, so the chosen point size doesn't
        // depend on the machine.
        FontEnvironment env = QtFontEnvironment();
        env.meiryoInstalled = false;
        env.screenWidth = 1920;
        env.screenHeight = 1200;
        TestDialog normal(Template(kSmallTemplate), env);
        // Set between the two constructions: `normal` is already built and must stay at 9 pt,
        // `scaled` is built afterwards and must pick up the setting.
        CProfile::Set(settings::kScaleDialogFont, 1);
        TestDialog scaled(Template(kSmallTemplate), env);

        QCOMPARE(normal.ChosenFont().substitute, false);
        QCOMPARE(normal.font().pointSize(), 9);
        QCOMPARE(scaled.ChosenFont().pointSize, 14);
        QCOMPARE(scaled.font().pointSize(), 14);
        QVERIFY(scaled.BaseUnits().x > normal.BaseUnits().x);
        QVERIFY(scaled.BaseUnits().y > normal.BaseUnits().y);
        // The template's 160 × 100 units stay the same; the larger font raises the base units, and
        // with them the pixels of the dialog and its controls.
        QCOMPARE(scaled.size(), MapDialogRect(scaled.BaseUnits(), 0, 0, 160, 100).size());
        QCOMPARE(scaled.GetDlgItem(1012)->geometry(),
                 MapDialogRect(scaled.BaseUnits(), 4, 32, 152, 40));
        QVERIFY(scaled.GetDlgItem(1012)->width() > normal.GetDlgItem(1012)->width());
    }

    void resizingMovesAnchoredControlsWithoutDrift() {
        test::TestProfile profile;
        TestDialog dlg(Template(kSmallTemplate));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QSize initial = dlg.size();
        // Reference for all comparisons below. Moving controls step by step from their last
        // position could add up small errors over 80 resizes; comparing with the first geometry
        // would show them.
        QMap<int, QRect> before;
        for (int id : {1000, 1001, 1012, 1002, 1, 2}) before[id] = dlg.GetDlgItem(id)->geometry();
        const QRect label = Control(dlg, "static_0")->geometry();

        // Odd steps up and down, many times, then a known size.
        for (int i = 0; i < 40; ++i)
            dlg.resize(initial.width() + 3 * i + 1, initial.height() + (i * 7) % 23);
        // Shrinks by one pixel a step. The last two steps, i = 38 and 39, ask for 1 and 2 pixels
        // less than the initial width, so the minimum size comes into play as well.
        for (int i = 0; i < 40; ++i)
            dlg.resize(initial.width() + 37 - i, initial.height() + 41 - i);
        const int dx = 101, dy = 57;
        dlg.resize(initial.width() + dx, initial.height() + dy);
        QCOMPARE(dlg.size(), initial + QSize(dx, dy));

        // Growing in x moves only the right edge: the left edge stays and the width gains 101.
        QCOMPARE(dlg.GetDlgItem(1000)->geometry(), before[1000].adjusted(0, 0, dx, 0));
        QCOMPARE(dlg.GetDlgItem(1001)->geometry(), before[1001].translated(dx, 0));
        QCOMPARE(dlg.GetDlgItem(1012)->geometry(), before[1012].adjusted(0, 0, dx, dy));
        // Moves in y and grows in x: top and bottom both shift by 57, so the height stays, and the
        // right edge shifts by 101.
        QCOMPARE(dlg.GetDlgItem(1002)->geometry(), before[1002].adjusted(0, dy, dx, dy));
        QCOMPARE(dlg.GetDlgItem(1)->geometry(), before[1].translated(dx, dy));
        QCOMPARE(dlg.GetDlgItem(2)->geometry(), before[2].translated(dx, dy));
        // The label has no anchor and must not move at all.
        QCOMPARE(Control(dlg, "static_0")->geometry(), label);

        dlg.resize(initial);
        for (int id : before.keys()) QCOMPARE(dlg.GetDlgItem(id)->geometry(), before[id]);
        // The size at Attach is the minimum; there is no maximum.
        dlg.resize(initial.width() - 50, initial.height() - 50);
        QCOMPARE(dlg.size(), initial);
        // The limit of (0, 0) set in OnInitDialog means no limit, which Qt expresses as
        // QWIDGETSIZE_MAX.
        QCOMPARE(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(dlg.SizControl()->HasSizeGrip());
        dlg.reject();
    }

    void enterMovesFocusAndClicksPushButtons() {
        test::TestProfile profile;
        TestDialog dlg(Template(kSmallTemplate));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWidget* edit = dlg.GetDlgItem(1000);
        auto* browse = static_cast<QPushButton*>(dlg.GetDlgItem(1001));
        QSignalSpy browseClicks(browse, &QPushButton::clicked);
        QSignalSpy okClicks(static_cast<QPushButton*>(dlg.GetDlgItem(1)), &QPushButton::clicked);

        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // Enter in an edit acts like Tab and goes from 1000 to 1001; with Shift it goes back.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), browse);
        QTest::keyClick(browse, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), edit);
        // The keypad sends Key_Enter, not Key_Return, so it needs its own check.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), browse);
        // The button has gained focus twice by Enter so far, and that alone must not click it.
        QCOMPARE(browseClicks.count(), 0);

        QTest::keyClick(browse, Qt::Key_Return);
        QCOMPARE(browseClicks.count(), 0);  // posted, as a click arrives
        QTRY_COMPARE(browseClicks.count(), 1);
        QCOMPARE(okClicks.count(), 0);  // not the default button
        QVERIFY(dlg.isVisible());

        // Shift+Enter in the list goes back; Enter in the last edit does not close the dialog.
        QWidget* list = dlg.GetDlgItem(1012);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), browse);
        dlg.GetDlgItem(1002)->setFocus();
        // QDialog by itself would answer this key by clicking the default button. Here the focus
        // only moves on to OK, and the dialog stays open.
        QTest::keyClick(dlg.GetDlgItem(1002), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg.GetDlgItem(1));
        QVERIFY(dlg.isVisible());
        QCOMPARE(okClicks.count(), 0);
        dlg.reject();
    }

    void enterStaysInControlsThatWantIt() {
        test::TestProfile profile;
        TestDialog dlg(Template(kSmallTemplate));
        // Added by hand, not through the template; the dialog owns it as its parent.
        auto* memo = new QPlainTextEdit(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        memo->setFocus();
        QTest::keyClicks(memo, "a");
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "b");
        QCOMPARE(memo->toPlainText(), QString("a\nb"));
        QCOMPARE(QApplication::focusWidget(), memo);
        // A read-only memo has no use for a line break, so Enter moves the focus on as in other
        // controls.
        memo->setReadOnly(true);
        QTest::keyClick(memo, Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != memo);
        dlg.reject();
    }

    void editSelectsAllOnFocusAndFocusIsNotified() {
        test::TestProfile profile;
        TestDialog dlg(Template(kSmallTemplate));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* subtitle = static_cast<QLineEdit*>(dlg.GetDlgItem(1002));
        subtitle->setText("subtitle text");
        // Gives the log a known start: the list has the focus, and what was recorded while the
        // dialog opened is dropped.
        dlg.GetDlgItem(1012)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), dlg.GetDlgItem(1012));
        dlg.notifications.clear();

        QTest::keyClick(dlg.GetDlgItem(1012), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), subtitle);
        // Polled, since the selection may be made only after the focus event has been handled.
        QTRY_COMPARE(subtitle->selectedText(), QString("subtitle text"));
        // A click into the box also ends with the whole text selected.
        dlg.GetDlgItem(1)->setFocus();
        // The focus was moved to OK first, so this click really brings it back. A mouse press in a
        // line edit sets the cursor and drops a selection, so selecting everything has to outlast
        // the press.
        QTest::mouseClick(subtitle, Qt::LeftButton, {}, QPoint(5, subtitle->height() / 2));
        QCOMPARE(QApplication::focusWidget(), subtitle);
        QTRY_COMPARE(subtitle->selectedText(), QString("subtitle text"));

        // Three moves: 1012 to 1002, 1002 to 1, and back to 1002. The control losing focus reports
        // before the one gaining it, and "code" comes before the plain form. The list logs only
        // the plain form, the edit and the button log both.
        QCOMPARE(dlg.notifications,
                 (QStringList{"kill 1012", "setcode 1002", "set 1002", "killcode 1002", "kill 1002",
                              "setcode 1", "set 1", "killcode 1", "kill 1", "setcode 1002",
                              "set 1002"}));
        dlg.reject();
    }

    void showingFitsTheWindowIntoTheWorkArea() {
        test::TestProfile profile;
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        // A plain CQumDialog without a size control, so no stored placement competes with the
        // position set here.
        CQumDialog small(Template(kSmallTemplate), nullptr, QtFontEnvironment());
        // Leaves only about 20 × 10 pixels of the window inside the work area. Showing must push
        // it back just far enough for the bottom right corners to meet.
        small.move(work.right() - 20, work.bottom() - 10);
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        QTRY_VERIFY(work.contains(small.frameGeometry()));
        QCOMPARE(small.frameGeometry().bottomRight(), work.bottomRight());

        // Too high for the work area: left where it is.
        DialogTemplate tall = Template(kSmallTemplate);
        tall.cy = 2000;
        CQumDialog big(tall, nullptr, QtFontEnvironment());
        // Makes sure the case is real: 2000 units must exceed the work area on this screen.
        QVERIFY(big.height() > work.height());
        big.move(work.left() + 10, work.top() + 20);
        big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&big));
        QCOMPARE(big.pos(), work.topLeft() + QPoint(10, 20));  // frame position
    }

    void placementIsSavedOnCloseAndRestored() {
        test::TestProfile profile;
        QSize size;
        {
            TestDialog first(Template(kSmallTemplate));
            size = first.size();
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            // First run: the template size written at once; the window in the middle of
            // the screen.
            const QPoint middle = first.screen()->availableGeometry().center();
            // The tolerance of 6 pixels, x and y added, allows for rounding and the window frame.
            QVERIFY((first.frameGeometry().center() - middle).manhattanLength() <= 6);
            QCOMPARE(StoredRect(), (PlaceRect{0, 0, size.width(), size.height()}));
            QCOMPARE(CProfile::Get(settings::kPlaceFontSize, kSection), 0);

            first.setGeometry(420, 300, size.width() + 40, size.height() + 30);
            QTRY_COMPARE(first.geometry(), QRect(420, 300, size.width() + 40, size.height() + 30));
            first.reject();
        }
        // Edges one past the last pixel, as they are stored: left 420 plus the widened width.
        const int right = 420 + size.width() + 40;
        const int bottom = 300 + size.height() + 30;
        QCOMPARE(StoredRect(), (PlaceRect{420, 300, right, bottom}));
        QCOMPARE(CProfile::Get(settings::kPlaceState, kSection), 0);
        // The corner values are read without a section, so they belong to no single dialog. Here
        // they hold the bottom right corner of the window just closed.
        QCOMPARE(CProfile::Get(settings::kCornerPos), 3);
        QCOMPARE(CProfile::Get(settings::kCornerX), right);
        QCOMPARE(CProfile::Get(settings::kCornerY), bottom);

        TestDialog second(Template(kSmallTemplate));
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTRY_COMPARE(second.geometry(), QRect(420, 300, size.width() + 40, size.height() + 30));

        // Another dialog of the library opens with its own size at the shared corner.
        TestDialog other(Template(kSmallTemplate), QtFontEnvironment(), "OtherDlg");
        // "OtherDlg" has no placement of its own yet, so only the shared corner can position it.
        // QRect::bottomRight() names the last pixel inside, hence the 1 subtracted from each
        // stored edge.
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTRY_COMPARE(other.geometry().bottomRight(), QPoint(right - 1, bottom - 1));
        QCOMPARE(other.size(), size);
    }

    void maximizedAndMinimizedClosing() {
        test::TestProfile profile;
        {
            TestDialog dlg(Template(kSmallTemplate));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.setGeometry(100, 120, dlg.width() + 10, dlg.height() + 10);
            QTRY_COMPARE(dlg.geometry().topLeft(), QPoint(100, 120));
            // Closes by done() with Accepted where other tests use reject(); the placement must be
            // saved either way.
            dlg.done(QDialog::Accepted);
        }
        // The rectangle of the normal window, which the two closings below must leave untouched.
        // The shared corner's x is the left edge this time, 100.
        const PlaceRect normal = StoredRect();
        QCOMPARE(CProfile::Get(settings::kCornerX), 100);
        {
            TestDialog dlg(Template(kSmallTemplate));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.showMaximized();
            QTRY_VERIFY(dlg.isMaximized());
            dlg.reject();
        }
        QCOMPARE(CProfile::Get(settings::kPlaceState, kSection), 1);
        // Closing maximized stores the state but keeps the normal rectangle, so the window still
        // has a size to go back to.
        QCOMPARE(StoredRect(), normal);
        QCOMPARE(CProfile::Get(settings::kCornerX), 100);  // the shared corner is left alone
        {
            TestDialog dlg(Template(kSmallTemplate));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTRY_VERIFY(dlg.isMaximized());
            // Back to normal before minimizing, so the 1 read below is the one left by the
            // previous closing.
            dlg.showNormal();
            QTRY_VERIFY(!dlg.isMaximized());
            dlg.showMinimized();
            QTRY_VERIFY(dlg.isMinimized());
            dlg.reject();
        }
        // Closed minimized: nothing written, still maximized from before.
        QCOMPARE(CProfile::Get(settings::kPlaceState, kSection), 1);
        QCOMPARE(StoredRect(), normal);
    }

    // Works on numbers alone, without a dialog or profile. In a 200 × 100 area each line checked
    // runs from the bottom edge up to the right edge: the first starts 5 pixels from the corner,
    // (195, 100) to (200, 95), the sixth 11 pixels away.
    void sizeGripLines() {
        const std::vector<SizeGripLine> lines = SizeGripLines(200, 100);
        QCOMPARE(lines.size(), size_t(6));
        QCOMPARE(lines[0].from, QPoint(195, 100));
        QCOMPARE(lines[0].to, QPoint(200, 95));
        QCOMPARE(lines[0].color, QColor(255, 255, 255));
        QCOMPARE(lines[5].from, QPoint(189, 100));
        QCOMPARE(lines[5].to, QPoint(200, 89));
        QCOMPARE(lines[5].color, QColor(96, 96, 96));
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// generated meta-object code; it must come below the class, which is defined in this source file
// and not in a header.
QTEST_MAIN(QumDialogTest)
#include "QumDialogTest.moc"
