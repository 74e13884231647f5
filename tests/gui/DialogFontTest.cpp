/*
 * Checks which face and point size a dialog gets, on an invented machine, so the results depend
 * neither on the installed fonts nor on the real screen. Machine() builds the environment, a test
 * changes the few fields it is about, and ChooseDialogFont receives it with the two settings, an
 * optional parent font and an optional template. The screen scale and the rounding division are
 * also tested alone. The expected sizes follow from Machine()'s numbers and the 319 × 366
 * template, so a change to either means working them out again.
 */
#include <QtTest>

#include "gui/dialogs/DialogFont.h"

using namespace orvo;

namespace {

// A machine with a 1920 × 1200 screen at 96 dpi whose fonts measure as given: ＭＳ ゴシック
// 6 px average width and 12 px height per 9 pt, Meiryo UI 7 px and 15 px.
FontEnvironment Machine(bool meiryo = true) {
    FontEnvironment env;
    env.meiryoInstalled = meiryo;
    env.screenWidth = 1920;
    env.screenHeight = 1200;
    env.workWidth = 1920;
    env.workHeight = 1160;
    // The frame counts on both sides and the caption once: 479 + 2 × 3 = 485 wide, 549 + 2 × 3 +
    // 20 = 575 high.
    env.frameX = env.frameY = 3;
    env.captionHeight = 20;
    // Stands in for the real font measurement. The width is reported as 52 times the average, so 9
    // pt gives 312 for ＭＳ ゴシック and 364 for Meiryo UI. Integer division cuts other sizes down:
    // Meiryo UI at 10 pt is 7 wide and 16 high.
    env.measure = [](const QString& face, int size) -> std::optional<FaceMetrics> {
        const bool isMeiryo = face == QString::fromUtf8(kMeiryoFace);
        const int w = (isMeiryo ? 7 : 6) * size / 9;
        const int h = (isMeiryo ? 15 : 12) * size / 9;
        return FaceMetrics{w * 52, h, 0};
    };
    return env;
}

}  // namespace

// Lets QTest store a FontEnvironment in a data column. It has to stand outside any namespace and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(orvo::FontEnvironment)

class DialogFontTest : public QObject {
    Q_OBJECT

private slots:
    void choice_data() {
        QTest::addColumn<FontEnvironment>("env");
        QTest::addColumn<int>("useMeiryo");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("substitute");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("size");
        // 0 where no font is substituted, otherwise the same as size.
        QTest::addColumn<int>("currentSize");

        const QString gothic = QString::fromUtf8(kTemplateFace);
        const QString meiryo = QString::fromUtf8(kMeiryoFace);
        FontEnvironment vista = Machine();
        vista.osSupportsMeiryo = false;
        // Very tall, so that a size of 9 can only come from the width rule and not from a lack of
        // height.
        FontEnvironment width1280 = Machine();
        width1280.screenWidth = 1280;
        width1280.screenHeight = 2000;

        QTest::newRow("old OS keeps the template font")
            << vista << 1 << 0 << false << gothic << 9 << 0;
        QTest::newRow("Meiryo UI installed") << Machine() << 1 << 0 << true << meiryo << 9 << 9;
        QTest::newRow("Meiryo UI switched off") << Machine() << 0 << 0 << false << gothic << 9 << 0;
        QTest::newRow("Meiryo UI not installed")
            << Machine(false) << 1 << 0 << false << gothic << 9 << 0;
        // 9 × 1200 / 900 = 12.
        QTest::newRow("scaled Meiryo UI 1920x1200")
            << Machine() << 1 << 1 << true << meiryo << 12 << 12;
        // 9 × 1200 / 768 = 14.06, so 14. The face is the template's own, yet the new size makes it
        // a substitution.
        QTest::newRow("scaled Gothic 1920x1200")
            << Machine() << 0 << 1 << true << gothic << 14 << 14;
        QTest::newRow("width 1280 never scales Meiryo UI")
            << width1280 << 1 << 1 << true << meiryo << 9 << 9;
        QTest::newRow("old OS still scales Gothic")
            << vista << 1 << 1 << true << gothic << 14 << 14;
    }
    void choice() {
        QFETCH(FontEnvironment, env);
        QFETCH(int, useMeiryo);
        QFETCH(int, scale);
        QFETCH(bool, substitute);
        QFETCH(QString, face);
        QFETCH(int, size);
        QFETCH(int, currentSize);
        const TemplateFontInfo tmpl{319, 366, QString::fromUtf8(kTemplateFace), 9};
        const FontChoice c = ChooseDialogFont(env, {useMeiryo, scale}, nullptr, &tmpl);
        QCOMPARE(c.substitute, substitute);
        QCOMPARE(c.face, face);
        QCOMPARE(c.pointSize, size);
        QCOMPARE(GetCurrentDialogFontSize(env, {useMeiryo, scale}), currentSize);
    }

    void screenScaleFactors() {
        FontEnvironment env = Machine();
        QCOMPARE(GetScreenScale(env, true), 1200.0 / 900);
        QCOMPARE(GetScreenScale(env, false), 1200.0 / 768);
        // The height is still 1200; at this width it no longer counts.
        env.screenWidth = 1024;
        QCOMPARE(GetScreenScale(env, false), 1.0);
    }

    // The template (319 × 366 DLU) is 479 × 549 px in ＭＳ ゴシック (6 × 12 base units),
    // framed 485 × 575; Meiryo UI ratios 7/6 and 15/12 make it 565.8 × 718.75.
    void fitCheck_data() {
        QTest::addColumn<int>("workWidth");
        QTest::addColumn<int>("workHeight");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("size");
        QTest::newRow("fits") << 1920 << 1160 << 96 << 9;
        // 718 lies below the 718.75 needed, and the size drops by one point.
        QTest::newRow("reaches the work height") << 1920 << 718 << 96 << 8;
        QTest::newRow("just fits") << 1920 << 719 << 96 << 9;
        QTest::newRow("reaches the work width") << 565 << 1160 << 96 << 8;
        // 120 dpi: the work area counts as 899 × 719.2 → still fits; 898 high would not.
        QTest::newRow("120 dpi fits") << 1124 << 899 << 120 << 9;
        // 898 × 96 / 120 = 718.4, just under 718.75.
        QTest::newRow("120 dpi too small") << 1124 << 898 << 120 << 8;
    }
    void fitCheck() {
        QFETCH(int, workWidth);
        QFETCH(int, workHeight);
        QFETCH(int, dpi);
        QFETCH(int, size);
        FontEnvironment env = Machine();
        env.workWidth = workWidth;
        env.workHeight = workHeight;
        env.dpiX = env.dpiY = dpi;
        const TemplateFontInfo tmpl{319, 366, QString::fromUtf8(kTemplateFace), 9};
        // Meiryo UI on and scaling off: the choice starts at 9, and only the fit check can lower
        // it.
        QCOMPARE(ChooseDialogFont(env, {1, 0}, nullptr, &tmpl).pointSize, size);
    }

    void parentDialogFont() {
        FontEnvironment env = Machine();
        env.workHeight = 700;  // the fit check alone would give 8
        const TemplateFontInfo tmpl{319, 366, QString::fromUtf8(kTemplateFace), 9};
        const ParentDialogFont meiryo10{QString::fromUtf8(kMeiryoFace), 10};
        const ParentDialogFont gothic10{QString::fromUtf8(kTemplateFace), 10};
        const ParentDialogFont meiryo9{QString::fromUtf8(kMeiryoFace), 9};
        // A parent already in Meiryo UI at 10 passes its size on, even though the dialog does not
        // fit. A parent in the other face, or one at 9, leaves the fit check in charge.
        QCOMPARE(ChooseDialogFont(env, {1, 0}, &meiryo10, &tmpl).pointSize, 10);
        QCOMPARE(ChooseDialogFont(env, {1, 0}, &gothic10, &tmpl).pointSize, 8);
        QCOMPARE(ChooseDialogFont(env, {1, 0}, &meiryo9, &tmpl).pointSize, 8);
        // Without a template there is no fit check.
        QCOMPARE(ChooseDialogFont(env, {1, 0}, nullptr, nullptr).pointSize, 9);
    }

    void unmeasurableFontsCompareTheUnscaledSize() {
        FontEnvironment env = Machine();
        env.measure = [](const QString& face, int size) -> std::optional<FaceMetrics> {
            if (face == QString::fromUtf8(kMeiryoFace)) return std::nullopt;
            return FaceMetrics{6 * size / 9 * 52, 12 * size / 9, 0};
        };
        // Without Meiryo UI metrics there is no 15/12 ratio to apply. With it, the height would be
        // 718.75 and the size 8 here too.
        env.workHeight = 576;  // the unscaled framed height is 575
        const TemplateFontInfo tmpl{319, 366, QString::fromUtf8(kTemplateFace), 9};
        QCOMPARE(ChooseDialogFont(env, {1, 0}, nullptr, &tmpl).pointSize, 9);
        // Equal already counts as too large: a dialog must stay below the work height.
        env.workHeight = 575;
        QCOMPARE(ChooseDialogFont(env, {1, 0}, nullptr, &tmpl).pointSize, 8);
    }

    void mulDivRounds_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("result");
        QTest::newRow("exact") << 8 << 6 << 4 << 12;
        QTest::newRow("half up") << 3 << 6 << 4 << 5;  // 4.5
        QTest::newRow("negative half away") << -3 << 6 << 4 << -5;
        QTest::newRow("below half") << 1 << 13 << 8 << 2;  // 1.625
        // -1 is the failure value, as in the Windows function of this name, but a real quotient
        // can be -1 as well.
        QTest::newRow("zero divisor") << 1 << 1 << 0 << -1;
    }
    void mulDivRounds() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, result);
        QCOMPARE(MulDiv(a, b, c), result);
    }
};

QTEST_MAIN(DialogFontTest)
#include "DialogFontTest.moc"
