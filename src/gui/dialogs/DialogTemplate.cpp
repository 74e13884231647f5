/*
 * Turns the JSON text of a dialog template into a DialogTemplate and scales dialog units to
 * pixels. Loading reads the file's bytes and hands them to the parser, which checks values as it
 * goes and stops at the first bad one. A result therefore holds either a whole template or an
 * error text, and controls keep the order they have in the array.
 */
#include "gui/dialogs/DialogTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "gui/dialogs/QumSizControl.h"

namespace orvo {
namespace {

const QStringList kKinds = {"static", "icon", "edit", "button", "group", "combo", "list"};

std::optional<int> AnchorFlag(const QString& name) {
    if (name == "SIZ_MOVE_X") return SIZ_MOVE_X;
    if (name == "SIZ_MOVE_Y") return SIZ_MOVE_Y;
    if (name == "SIZ_SIZE_X") return SIZ_SIZE_X;
    if (name == "SIZ_SIZE_Y") return SIZ_SIZE_Y;
    return std::nullopt;
}

QStringList Strings(const QJsonValue& v) {
    QStringList list;
    for (const QJsonValue& s : v.toArray()) list << s.toString();
    return list;
}

// An absent key passes only when it is optional, and `out` then keeps its default. A present value
// must be a whole number in int range: for 9.5 toInt gives 0, which differs from 9.5, so the last
// comparison refuses it.
bool ReadInt(const QJsonObject& o, const char* key, int& out, bool required = true) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return !required;
    if (!v.isDouble()) return false;
    out = v.toInt();
    return out == v.toDouble();
}

}  // namespace

TemplateLoad ParseDialogTemplate(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A failed parse gives a null document, so this one test covers broken JSON as well as a root
    // that is an array.
    if (!doc.isObject()) return {std::nullopt, "not a template: " + parseError.errorString()};
    const QJsonObject root = doc.object();
    DialogTemplate t;
    if (!ReadInt(root, "id", t.id, false) || !ReadInt(root, "cx", t.cx) ||
        !ReadInt(root, "cy", t.cy) || t.cx <= 0 || t.cy <= 0)
        return {std::nullopt, "dialog size missing or invalid"};
    t.caption = root.value("caption").toString();
    const QJsonObject font = root.value("font").toObject();
    t.face = font.value("face").toString(QString::fromUtf8(kTemplateFace));
    // Without a "font" object the lookups run on an empty one, and face and size keep their
    // defaults.
    if (!ReadInt(font, "pointSize", t.pointSize, false) || t.pointSize <= 0)
        return {std::nullopt, "font size invalid"};
    t.styles = Strings(root.value("style"));

    QSet<int> ids;
    const QJsonArray controls = root.value("controls").toArray();
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QJsonObject o = controls[i].toObject();
        DialogControlTemplate c;
        const QString where = QString("control %1: ").arg(i);
        if (!ReadInt(o, "id", c.id, false)) return {std::nullopt, where + "bad id"};
        // The test lets -1 through before looking at the set, so it may repeat although it is
        // inserted too; a second 1000 is refused.
        if (c.id != -1 && (c.id < 0 || ids.contains(c.id)))
            return {std::nullopt, where + "duplicate or negative id"};
        ids.insert(c.id);
        c.kind = o.value("class").toString();
        if (!kKinds.contains(c.kind)) return {std::nullopt, where + "unknown class " + c.kind};
        c.text = o.value("text").toString();
        // Positions may be negative and sizes may be zero; only negative sizes are refused.
        if (!ReadInt(o, "x", c.x) || !ReadInt(o, "y", c.y) || !ReadInt(o, "cx", c.cx) ||
            !ReadInt(o, "cy", c.cy) || c.cx < 0 || c.cy < 0)
            return {std::nullopt, where + "position or size missing or invalid"};
        c.styles = Strings(o.value("style"));
        for (const QString& name : Strings(o.value("anchor"))) {
            const auto flag = AnchorFlag(name);
            if (!flag) return {std::nullopt, where + "unknown anchor " + name};
            c.anchor |= *flag;
        }
        t.controls.push_back(std::move(c));
    }
    return {std::move(t), {}};
}

TemplateLoad LoadDialogTemplate(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, "cannot read " + path};
    TemplateLoad load = ParseDialogTemplate(file.readAll());
    if (!load.tmpl) load.error = path + ": " + load.error;
    return load;
}

// Position and extent are scaled separately. With base units 6 and 12, the control at 4, 16 sized
// 292 by 14 lands at 6, 24 and measures 438 by 21 pixels.
QRect MapDialogRect(const DialogBaseUnits& base, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, base.x, 4), MulDiv(y, base.y, 8), MulDiv(cx, base.x, 4),
                 MulDiv(cy, base.y, 8));
}

}  // namespace orvo
