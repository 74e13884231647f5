// Fills a FontEnvironment from Qt: installed families (QFontDatabase), the primary screen's
// size, work area and logical resolution (QScreen), frame sizes from the style, and text
// measurement with QFontMetrics. On platforms other than Windows the OS counts as current.
#pragma once

#include <QFont>

#include "gui/dialogs/DialogFont.h"

class QWidget;

namespace orvo {

FontEnvironment QtFontEnvironment();

// The font of the nearest CQumDialog among `widget` and its ancestors, if any.
std::optional<ParentDialogFont> FindParentDialogFont(const QWidget* widget);

// A QFont of `face` at `pointSize` points.
QFont MakeDialogFont(const QString& face, int pointSize);

}  // namespace orvo
