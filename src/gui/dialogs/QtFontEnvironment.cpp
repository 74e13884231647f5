/*
 * Gathers from Qt what the font choice needs to know about the system: font families, screen,
 * frame sizes and a way to measure text. It also builds dialog fonts and finds the font of an
 * enclosing dialog. The environment is a snapshot taken at the call; only its measuring function
 * asks Qt again later.
 */
#include "gui/dialogs/QtFontEnvironment.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QOperatingSystemVersion>
#include <QScreen>
#include <QStyle>

#include "gui/dialogs/QumDialog.h"

namespace orvo {
namespace {

bool OsSupportsMeiryo() {
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows7;
#else
    return true;
#endif
}

}  // namespace

QFont MakeDialogFont(const QString& face, int pointSize) {
    QFont font(face);
    // setPointSize does not accept zero or less, so such sizes become kBaseFontPointSize.
    font.setPointSize(pointSize > 0 ? pointSize : kBaseFontPointSize);
    return font;
}

FontEnvironment QtFontEnvironment() {
    FontEnvironment env;
    env.osSupportsMeiryo = OsSupportsMeiryo();
    env.meiryoInstalled =
        QFontDatabase::families().contains(QString::fromUtf8(kMeiryoFace), Qt::CaseInsensitive);
    // Without a screen the sizes and resolution keep the structure's defaults, and dpiKnown tells
    // the reader not to rely on them.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        env.screenWidth = screen->geometry().width();
        env.screenHeight = screen->geometry().height();
        env.workWidth = screen->availableGeometry().width();
        env.workHeight = screen->availableGeometry().height();
        env.dpiX = qRound(screen->logicalDotsPerInchX());
        env.dpiY = qRound(screen->logicalDotsPerInchY());
    } else {
        env.dpiKnown = false;
    }
    if (const QStyle* style = QApplication::style()) {
        env.frameX = env.frameY = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        env.captionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
    }
    // Captures nothing, so it stays valid in copies of the environment. It measures through
    // MakeDialogFont, the same function that builds the dialogs' fonts, so that measured and
    // displayed text agree.
    env.measure = [](const QString& face, int pointSize) -> std::optional<FaceMetrics> {
        if (pointSize <= 0) return std::nullopt;
        const QFontMetrics fm(MakeDialogFont(face, pointSize));
        return FaceMetrics{fm.horizontalAdvance(QString::fromLatin1(kMeasuringText)), fm.height(),
                           fm.leading()};
    };
    return env;
}

std::optional<ParentDialogFont> FindParentDialogFont(const QWidget* widget) {
    // The search starts at the widget itself; null gives no font.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* dlg = qobject_cast<const CQumDialog*>(w)) {
            const QFont f = dlg->font();
            int size = f.pointSize();
            // A font set in pixels reports -1 points. Its height is converted with the dialog's
            // resolution: 16 pixels at 96 dpi are 12 points.
            if (size <= 0 && f.pixelSize() > 0)
                size = MulDiv(f.pixelSize(), 72, dlg->logicalDpiY());
            return ParentDialogFont{f.family(), size};
        }
    }
    return std::nullopt;
}

}  // namespace orvo
