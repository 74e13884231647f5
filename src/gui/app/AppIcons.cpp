/*
 * Paints the icons with QPainter and keeps them for the life of the process. Each drawing function
 * works in fractions of a side length, so the same shapes serve every size; Render turns one into
 * a pixmap, Build gathers the pixmaps of several sizes into an icon, and AppIcon picks the icon
 * for an id. Since pixmaps are made on the first call of AppIcon, the Qt GUI application object
 * must exist by then.
 */
#include "gui/app/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvo {
namespace {

// Draws on a square of side `s` logical pixels.
using Drawer = void (*)(QPainter&, qreal s);

// A sheet of paper with a folded corner.
QPainterPath Sheet(qreal s) {
    // The slanted edge from (0.62, 0.08) to (0.80, 0.26) cuts off the top right corner; at 24
    // pixels it takes 4.32 from each side.
    QPainterPath path;
    path.moveTo(0.22 * s, 0.08 * s);
    path.lineTo(0.62 * s, 0.08 * s);
    path.lineTo(0.80 * s, 0.26 * s);
    path.lineTo(0.80 * s, 0.92 * s);
    path.lineTo(0.22 * s, 0.92 * s);
    path.closeSubpath();
    return path;
}

// 130: a sheet marked with a green tick.
void DrawToRegister(QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x30, 0x60, 0x90), s / 24));
    p.setBrush(QColor(0xf4, 0xf8, 0xff));
    p.drawPath(Sheet(s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x9e, 0x3c));
    // The badge is centred on (0.70, 0.72) with radius 0.28, so it ends at 0.98 across and 1.00
    // down, just inside the square. The tick is centred on the same point.
    p.drawEllipse(QRectF(0.42 * s, 0.44 * s, 0.56 * s, 0.56 * s));
    QPen tick(Qt::white, 0.09 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    // drawPath also fills an open path, so a brush left set would turn the tick into a triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(0.54 * s, 0.72 * s);
    path.lineTo(0.66 * s, 0.84 * s);
    path.lineTo(0.86 * s, 0.60 * s);
    p.drawPath(path);
}

// 129: a greyed sheet crossed out in red.
void DrawNotToRegister(QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), s / 24));
    p.setBrush(QColor(0xe6, 0xe6, 0xe6));
    p.drawPath(Sheet(s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd0, 0x30, 0x30));
    p.drawEllipse(QRectF(0.42 * s, 0.44 * s, 0.56 * s, 0.56 * s));
    p.setPen(QPen(Qt::white, 0.09 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.58 * s, 0.60 * s), QPointF(0.82 * s, 0.84 * s));
    p.drawLine(QPointF(0.82 * s, 0.60 * s), QPointF(0.58 * s, 0.84 * s));
}

// 128: a delivery disc with an arrow from the old to the new edition.
void DrawApplication(QPainter& p, qreal s) {
    p.setPen(QPen(QColor(0x24, 0x4a, 0x7a), s / 32));
    QRadialGradient disc(QPointF(0.42 * s, 0.42 * s), 0.5 * s);
    disc.setColorAt(0, QColor(0xfa, 0xfc, 0xff));
    disc.setColorAt(1, QColor(0x9c, 0xbc, 0xe0));
    p.setBrush(disc);
    p.drawEllipse(QRectF(0.04 * s, 0.04 * s, 0.80 * s, 0.80 * s));
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawEllipse(QRectF(0.36 * s, 0.36 * s, 0.16 * s, 0.16 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0x7a, 0x10));
    QPainterPath arrow;
    arrow.moveTo(0.46 * s, 0.66 * s);
    arrow.lineTo(0.70 * s, 0.66 * s);
    arrow.lineTo(0.70 * s, 0.54 * s);
    arrow.lineTo(0.98 * s, 0.78 * s);
    arrow.lineTo(0.70 * s, 1.00 * s);
    arrow.lineTo(0.70 * s, 0.88 * s);
    arrow.lineTo(0.46 * s, 0.88 * s);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

QPixmap Render(Drawer draw, int size, qreal ratio) {
    // Counted in device pixels: size 24 at ratio 2 gives 48×48. With the ratio set before the
    // painter is opened, drawing still uses 0 to 24.
    QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so the parts left undrawn must be cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size);
    return pixmap;
}

QIcon Build(Drawer draw, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        icon.addPixmap(Render(draw, size, 1));
        icon.addPixmap(Render(draw, size, 2));
    }
    return icon;
}

}  // namespace

const QIcon& AppIcon(AppIconId id) {
    // The first call builds all three icons, whichever id it asks for; later calls return
    // references to the same objects.
    static const QIcon application = Build(DrawApplication, {16, 24, 32, 48, 64, 128, 256});
    static const QIcon notToRegister = Build(DrawNotToRegister, {kStateIconSize});
    static const QIcon toRegister = Build(DrawToRegister, {kStateIconSize});
    switch (id) {
        case AppIconId::Application:
            return application;
        case AppIconId::NotToRegister:
            return notToRegister;
        case AppIconId::ToRegister:
            return toRegister;
    }
    // Reached only by a value outside the named ids.
    return application;
}

}  // namespace orvo
