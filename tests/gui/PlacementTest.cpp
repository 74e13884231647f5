/*
 * Checks the placement functions for dialog windows on plain numbers: moving a rectangle into a
 * work area, planning what to store when a window closes, and planning where it reopens. The
 * monitors are hand-made ScreenLayout values, so results do not depend on the real screen. Each
 * slot ending in _data fills a table, and QtTest runs the slot of the same name once per row.
 * Saving and restoring share the corner codes 0 left/top, 1 left/bottom, 2 right/top and 3
 * right/bottom.
 */
#include <QtTest>

#include "gui/dialogs/Placement.h"

using namespace orvo;

namespace {

// One monitor 1920 × 1080 with a task bar of 40 at the bottom.
ScreenLayout OneMonitor() {
    ScreenLayout s;
    s.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    s.virtualScreen = {0, 0, 1920, 1080};
    // The tolerance by which a window may stick out of the screen: the maximized rectangle from -8
    // to 1928 below is accepted, an edge at -9 is not.
    s.frameX = s.frameY = 8;
    return s;
}

// A second monitor 1280 × 1024 to the left of the primary one.
ScreenLayout TwoMonitors() {
    ScreenLayout s = OneMonitor();
    s.monitors.push_back({{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}});
    // The bounding box of both monitors. The left one is only 1024 high, so the strip below it
    // lies in the virtual screen but on no monitor.
    s.virtualScreen = {-1280, 0, 1920, 1080};
    return s;
}

// Rectangle and corner are separate because restoring takes the size from the rectangle and the
// position from the corner; the rectangle's own position only decides whether it still lies on a
// monitor.
StoredPlacement Stored(PlaceRect r, int x, int y, int pos, int fontSize = 0, int state = 0) {
    StoredPlacement s;
    s.rect = r;
    s.cornerX = x;
    s.cornerY = y;
    s.cornerPos = pos;
    s.fontSize = fontSize;
    s.state = state;
    return s;
}

}  // namespace

namespace orvo {
// Readable failures for the table's values.
char* toString(const PlaceRect& r) {
    // QtTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
    // PlaceRect. It frees the text with delete[], which matches the allocation by qstrdup.
    return qstrdup(
        QString("(%1,%2)-(%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).toUtf8());
}
}  // namespace orvo

// Makes the types usable as table columns in addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(orvo::PlaceRect)
Q_DECLARE_METATYPE(orvo::ScreenLayout)
Q_DECLARE_METATYPE(orvo::StoredPlacement)
Q_DECLARE_METATYPE(std::optional<orvo::CornerWrite>)

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void clamp_data() {
        QTest::addColumn<ScreenLayout>("screens");
        QTest::addColumn<PlaceRect>("rect");
        QTest::addColumn<PlaceRect>("expected");
        QTest::newRow("inside") << OneMonitor() << PlaceRect{100, 100, 600, 500}
                                << PlaceRect{100, 100, 600, 500};
        // The size is kept and the whole rectangle shifts: 500 × 400 ends at the work area's
        // corner (1920, 1040), not at the screen's 1080, so it starts at (1420, 640).
        QTest::newRow("past bottom right")
            << OneMonitor() << PlaceRect{1800, 900, 2300, 1300} << PlaceRect{1420, 640, 1920, 1040};
        QTest::newRow("above left")
            << OneMonitor() << PlaceRect{-50, -20, 450, 380} << PlaceRect{0, 0, 500, 400};
        QTest::newRow("larger: top-left wins")
            << OneMonitor() << PlaceRect{300, 300, 2300, 1500} << PlaceRect{0, 0, 2000, 1200};
        QTest::newRow("reversed edges")
            << OneMonitor() << PlaceRect{600, 500, 100, 100} << PlaceRect{100, 100, 600, 500};
        QTest::newRow("off every monitor: nearest")
            << OneMonitor() << PlaceRect{3000, 100, 3400, 300} << PlaceRect{1520, 100, 1920, 300};
        // The rectangle covers 300 columns of the left monitor and 200 of the primary one, so the
        // left one is chosen and its right edge 0 is the limit.
        QTest::newRow("second monitor")
            << TwoMonitors() << PlaceRect{-300, 900, 200, 1100} << PlaceRect{-500, 824, 0, 1024};
    }
    void clamp() {
        QFETCH(ScreenLayout, screens);
        QFETCH(PlaceRect, rect);
        QFETCH(PlaceRect, expected);
        const auto r = ClampRectToWorkArea(screens, rect);
        QVERIFY(r.has_value());
        QCOMPARE(*r, expected);
    }

    void monitorLookup() {
        const ScreenLayout two = TwoMonitors();
        // 100 columns lie on the left monitor and 50 on the primary one; the larger share wins.
        QCOMPARE(*GetMonitorWorkArea(two, {-100, 0, 50, 10}, MonitorFallback::None),
                 (PlaceRect{-1280, 0, 0, 1024}));
        QVERIFY(!GetMonitorWorkArea(two, {5000, 0, 5100, 10}, MonitorFallback::None));
        // Without any monitor there is no work area to clamp to, so the result is empty.
        QVERIFY(!ClampRectToWorkArea(ScreenLayout{}, {0, 0, 10, 10}));
    }

    // Window rectangle written when closing; the frame tolerance is 8.
    void windowRectWrite() {
        const ScreenLayout s = OneMonitor();
        const auto normal =
            PlanWindowRectWrite(s, {1200, 100, 1800, 500}, WindowShowState::Normal, {}, true);
        QVERIFY(normal && normal->rect && normal->state == 0);
        QCOMPARE(*normal->rect, (PlaceRect{1200, 100, 1800, 500}));
        QVERIFY(
            !PlanWindowRectWrite(s, {1200, 100, 1800, 500}, WindowShowState::Minimized, {}, true));
        QVERIFY(
            !PlanWindowRectWrite(s, {1200, 100, 1800, 500}, WindowShowState::Normal, {}, false));
        // Left equals right here: a rectangle without width is not worth storing and gives no
        // write.
        QVERIFY(!PlanWindowRectWrite(s, {100, 100, 100, 500}, WindowShowState::Normal, {}, true));
        QVERIFY(!PlanWindowRectWrite(s, {-9, 100, 500, 500}, WindowShowState::Normal, {}, true));
        // A maximized window stores state 1 together with the normal rectangle passed in, not the
        // maximized one, so its earlier size survives.
        const auto maximized =
            PlanWindowRectWrite(s, {-8, -8, 1928, 1048}, WindowShowState::Maximized,
                                PlaceRect{300, 200, 900, 700}, true);
        QVERIFY(maximized && maximized->state == 1);
        QCOMPARE(*maximized->rect, (PlaceRect{300, 200, 900, 700}));
    }

    void cornerSave_data() {
        QTest::addColumn<PlaceRect>("window");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<int>("storedPos");
        QTest::addColumn<std::optional<CornerWrite>>("expected");
        using C = std::optional<CornerWrite>;
        // The window's centre picks the corner: (1500, 300) against the work area's middle (960,
        // 520) is right and top, so code 2 with the point (1800, 100).
        QTest::newRow("right half, top")
            << PlaceRect{1200, 100, 1800, 500} << false << 0 << C{{1800, 100, 2}};
        QTest::newRow("left half, bottom")
            << PlaceRect{100, 600, 500, 1000} << false << 0 << C{{100, 1000, 1}};
        QTest::newRow("bottom right")
            << PlaceRect{1300, 600, 1900, 1000} << false << 0 << C{{1900, 1000, 3}};
        // The centre is exactly (960, 520). A tie counts as left and top, and the stored code 3 is
        // replaced because the window is small enough to choose anew.
        QTest::newRow("centre on the middle is left/top")
            << PlaceRect{860, 420, 1060, 620} << false << 3 << C{{860, 420, 0}};
        // 70 % of 1920 × 1040 is 1344 × 728.
        QTest::newRow("exactly 70 % recomputes")
            << PlaceRect{500, 0, 1844, 728} << false << 0 << C{{1844, 0, 2}};
        // Width 1400 is above the limit of 1344, so the stored code stays and only its point is
        // updated. Choosing by the centre (800, 350) would give code 0.
        QTest::newRow("wider keeps corner 3")
            << PlaceRect{100, 100, 1500, 600} << false << 3 << C{{1500, 600, 3}};
        QTest::newRow("higher keeps corner 1")
            << PlaceRect{1500, 100, 1800, 900} << false << 1 << C{{1500, 900, 1}};
        // A code outside 0 to 3 is written back unchanged, but the point is taken from the
        // left/top corner.
        QTest::newRow("wider with corner 7 uses top-left")
            << PlaceRect{100, 100, 1500, 600} << false << 7 << C{{100, 100, 7}};
        QTest::newRow("maximized leaves the corner")
            << PlaceRect{-8, -8, 1928, 1048} << true << 2 << C{};
    }
    void cornerSave() {
        QFETCH(PlaceRect, window);
        QFETCH(bool, maximized);
        QFETCH(int, storedPos);
        QFETCH(std::optional<CornerWrite>, expected);
        QCOMPARE(PlanCornerSave(OneMonitor(), window, maximized, storedPos), expected);
    }

    void restore_data() {
        QTest::addColumn<ScreenLayout>("screens");
        QTest::addColumn<StoredPlacement>("stored");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<PlaceRect>("target");
        const PlaceRect template700{0, 0, 700, 400};  // current window before placement
        QTest::newRow("same corner again")
            << OneMonitor() << Stored({1200, 100, 1800, 500}, 1800, 100, 2) << 0 << false << true
            << PlaceRect{1200, 100, 1800, 500};
        // The stored font size 9 differs from the current 0, so the old size no longer counts: the
        // template's width of 700 is set back from the corner's x, 1800 - 700 = 1100.
        QTest::newRow("font changed: template width at the same corner")
            << OneMonitor() << Stored({1200, 100, 1800, 500}, 1800, 100, 2, 9) << 0 << true << true
            << PlaceRect{1100, 100, 1800, 500};
        QTest::newRow("first run: template at (0, 0)")
            << OneMonitor() << Stored({}, 0, 0, 0) << 0 << true << true << template700;
        QTest::newRow("bottom-left corner") << OneMonitor() << Stored({0, 0, 600, 300}, 50, 1000, 1)
                                            << 0 << false << true << PlaceRect{50, 700, 650, 1000};
        QTest::newRow("rect on a removed monitor is replaced")
            << OneMonitor() << Stored({-1000, 100, -400, 500}, 1800, 100, 2) << 0 << true << true
            << PlaceRect{1100, 100, 1800, 500};
        QTest::newRow("rect on the second monitor is kept")
            << TwoMonitors() << Stored({-1000, 100, -400, 500}, -400, 100, 2) << 0 << false << true
            << PlaceRect{-1000, 100, -400, 500};
        QTest::newRow("corner left of the virtual screen")
            << OneMonitor() << Stored({0, 0, 600, 300}, -400, 100, 0) << 0 << false << false
            << PlaceRect{};
        QTest::newRow("negative corner code")
            << OneMonitor() << Stored({0, 0, 600, 300}, 100, 100, -1) << 0 << false << false
            << PlaceRect{};
        QTest::newRow("corner code above 3 places at (0, 0)")
            << OneMonitor() << Stored({300, 300, 900, 600}, 1500, 800, 4) << 0 << false << true
            << PlaceRect{0, 0, 600, 300};
        // The target is still worked out, 1800 + 600 = 2400, but it passes the right edge at 1920,
        // so it is reported as not usable.
        QTest::newRow("window would leave the screen")
            << OneMonitor() << Stored({0, 0, 600, 300}, 1800, 900, 0) << 0 << false << false
            << PlaceRect{1800, 900, 2400, 1200};
        QTest::newRow("maximized is restored elsewhere")
            << OneMonitor() << Stored({100, 100, 700, 500}, 100, 100, 0, 0, 1) << 0 << false
            << false << PlaceRect{};
    }
    void restore() {
        QFETCH(ScreenLayout, screens);
        QFETCH(StoredPlacement, stored);
        QFETCH(int, fontSize);
        QFETCH(bool, rewritten);
        QFETCH(bool, usable);
        QFETCH(PlaceRect, target);
        const RestorePlan plan =
            PlanRestore(screens, stored, fontSize, {0, 0, 700, 400}, WindowShowState::Normal, true);
        QCOMPARE(plan.rewrite.has_value(), rewritten);
        // A rewrite always carries the current window's rectangle, which must stay equal to
        // template700 in the table.
        if (rewritten) QCOMPARE(*plan.rewrite->rect, (PlaceRect{0, 0, 700, 400}));
        QCOMPARE(plan.usable, usable);
        QCOMPARE(plan.target, target);
    }

    void restoreWithoutWritableWindow() {
        // The last argument is false here, and that alone stops both the first-run rewrite and the
        // placement that the same stored values give in the table.
        const RestorePlan plan = PlanRestore(OneMonitor(), Stored({}, 0, 0, 0), 0, {0, 0, 700, 400},
                                             WindowShowState::Normal, false);
        QVERIFY(!plan.usable);
        QVERIFY(!plan.rewrite);
    }

    void storedCornerCodes() {
        const PlaceRect r{0, 0, 600, 300};
        QCOMPARE(StoredX(Stored(r, 1000, 500, 0)), 1000);
        // With a bottom code the stored y is the lower edge, so the top is 500 - 300 = 200. In the
        // same way a right code gives 1000 - 600 = 400 for x.
        QCOMPARE(StoredY(Stored(r, 1000, 500, 1)), 200);
        QCOMPARE(StoredX(Stored(r, 1000, 500, 2)), 400);
        QCOMPARE(StoredY(Stored(r, 1000, 500, 3)), 200);
        QCOMPARE(StoredX(Stored(r, 1000, 500, 5)), 0);
        QCOMPARE(StoredY(Stored(r, 1000, 500, -1)), 0);
    }
};

QTEST_MAIN(PlacementTest)
#include "PlacementTest.moc"
