// Dialog templates: a dialog's caption, size, font and controls in dialog units, kept as
// JSON in the program's resources.
//
// {"id": 102, "caption": "...", "cx": 319, "cy": 366,
//  "font": {"face": "ＭＳ ゴシック", "pointSize": 9}, "style": ["caption", ...],
//  "controls": [{"id": 1000, "class": "edit", "text": "", "x": 4, "y": 16, "cx": 292,
//                "cy": 14, "style": ["border"], "anchor": ["SIZ_SIZE_X"]}, ...]}
//
// Classes: static, icon, edit, button (a check box with the style "checkbox"), group, combo,
// list. Controls are listed in tab order;
// "id" -1 marks controls that are never addressed. One dialog unit is a quarter of the
// font's average character width horizontally and an eighth of its height vertically.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "gui/dialogs/DialogFont.h"

namespace orvo {

struct DialogControlTemplate {
    int id = -1;
    QString kind;
    QString text;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    QStringList styles;
    int anchor = 0;  // SIZ_* flags
    bool HasStyle(const char* s) const { return styles.contains(QLatin1String(s)); }
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    int cx = 0;
    int cy = 0;
    QString face;
    int pointSize = kBaseFontPointSize;
    QStringList styles;
    std::vector<DialogControlTemplate> controls;
    bool HasStyle(const char* s) const { return styles.contains(QLatin1String(s)); }
};

struct TemplateLoad {
    std::optional<DialogTemplate> tmpl;
    QString error;  // set when tmpl is empty
};

// Parses and validates a template: known classes and anchor names, non-negative sizes,
// unique ids (other than -1).
TemplateLoad ParseDialogTemplate(const QByteArray& json);
// Reads a template from a file or a Qt resource path (":/templates/...").
TemplateLoad LoadDialogTemplate(const QString& path);

// Dialog units to pixels with the given base units (rounded as MulDiv rounds).
QRect MapDialogRect(const DialogBaseUnits& base, int x, int y, int cx, int cy);

// Resource path of the main dialog's template.
inline constexpr const char* kOrvoImageConverterDlgTemplate =
    ":/templates/OrvoImageConverterDlg.template.json";

}  // namespace orvo
