/*
 * Each read or write opens the per-user profile afresh, so nothing is held between calls. The
 * overloads that take a table entry settle its section, convert its names from UTF-8 and pass on
 * to the calls by section and entry name. Those build their key in one shared way, so a value set
 * through a table entry is also found by its plain names.
 */
#include "gui/app/Settings.h"

#include <QSettings>

#include "gui/dialogs/AppName.h"

namespace orvo {
namespace {

QSettings OpenProfile() {
#ifdef Q_OS_WIN
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kProfileOrganization,
                     QString::fromUtf8(kAppName));
#else
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kProfileOrganization,
                     QString::fromUtf8(kAppName));
#endif
}

QString Key(const QString& section, const QString& entry) {
    return section + '/' + entry;
}

// Only a null table section gives way to the caller's. kFolderPath stays in "Study" whatever is
// passed, while kPlaceLeft reads "LEFT" from the passed section.
QString SectionOf(const char* tableSection, const QString& section) {
    return tableSection ? QString::fromUtf8(tableSection) : section;
}

}  // namespace

QString CProfile::GetString(const QString& section, const QString& entry,
                            const QString& defaultValue) {
    const QVariant v = OpenProfile().value(Key(section, entry));
    // A stored empty text counts as present and is returned; the default stands in only for a
    // missing entry.
    return v.isValid() ? v.toString() : defaultValue;
}

void CProfile::SetString(const QString& section, const QString& entry, const QString& value) {
    QSettings profile = OpenProfile();
    profile.setValue(Key(section, entry), value);
    profile.sync();
}

int CProfile::GetInt(const QString& section, const QString& entry, int defaultValue) {
    const QVariant v = OpenProfile().value(Key(section, entry));
    if (!v.isValid()) return defaultValue;
    // The flag tells a stored 0 from text that is no number: "12" gives 12, "abc" the default.
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : defaultValue;
}

void CProfile::SetInt(const QString& section, const QString& entry, int value) {
    QSettings profile = OpenProfile();
    profile.setValue(Key(section, entry), value);
    profile.sync();
}

QString CProfile::Get(const StringSetting& s, const QString& section) {
    return GetString(SectionOf(s.section, section), QString::fromUtf8(s.entry),
                     QString::fromUtf8(s.defaultValue));
}

void CProfile::Set(const StringSetting& s, const QString& value, const QString& section) {
    SetString(SectionOf(s.section, section), QString::fromUtf8(s.entry), value);
}

int CProfile::Get(const IntSetting& s, const QString& section) {
    return GetInt(SectionOf(s.section, section), QString::fromUtf8(s.entry), s.defaultValue);
}

void CProfile::Set(const IntSetting& s, int value, const QString& section) {
    SetInt(SectionOf(s.section, section), QString::fromUtf8(s.entry), value);
}

QString CProfile::FileName() {
    return OpenProfile().fileName();
}

}  // namespace orvo
