// The per-user application profile: four operations by section and entry name over
// QSettings (an INI file under the user's config folder on Linux, the registry on Windows).
//
// Location: organisation "Tessvik/CommonTool", application kAppName. Sections nest with "/"
// ("Qum/SizControl"). A missing or unreadable value reads as the caller's default; a failed
// write is ignored. Integers are stored as integers, strings as strings.
#pragma once

#include <QString>

namespace orvo {

inline constexpr const char* kProfileOrganization = "Tessvik/CommonTool";

// One entry of the profile. `section` may be null for entries that live in a section chosen
// at run time (the per-dialog placement section).
struct StringSetting {
    const char* section;
    const char* entry;
    const char* defaultValue;
};
struct IntSetting {
    const char* section;
    const char* entry;
    int defaultValue;
};

// Every entry the system reads or writes.
namespace settings {
// Main dialog: last folders and the deliverable list's column widths ("%d," each).
inline constexpr StringSetting kFolderPath{"Study", "FolderPath", ""};
inline constexpr StringSetting kSelectFilePath{"Study", "SelectFilePath", ""};
inline constexpr StringSetting kListColumnWidth{"Study", "ListColunWidth", ""};
// The photo preview beside the deliverable list: shown (1) or hidden (0).
inline constexpr IntSetting kPreviewVisible{"Preview", "Visible", 1};
// Its width in pixels, kept while it is hidden (0: the splitter's own share).
inline constexpr IntSetting kPreviewWidth{"Preview", "Width", 0};
// Window placement, in the dialog's own section.
inline constexpr IntSetting kPlaceLeft{nullptr, "LEFT", 0};
inline constexpr IntSetting kPlaceTop{nullptr, "TOP", 0};
inline constexpr IntSetting kPlaceRight{nullptr, "RIGHT", 0};
inline constexpr IntSetting kPlaceBottom{nullptr, "BOTTOM", 0};
inline constexpr IntSetting kPlaceFontSize{nullptr, "FONTSIZE", 0};
inline constexpr IntSetting kPlaceState{nullptr, "STATE", 0};
// The anchor corner shared by every dialog of the library.
inline constexpr IntSetting kCornerX{"Qum/SizControl", "_SizControl_X", 0};
inline constexpr IntSetting kCornerY{"Qum/SizControl", "_SizControl_Y", 0};
inline constexpr IntSetting kCornerPos{"Qum/SizControl", "_SizControl_POS", 0};
// Dialog font choice; read only.
inline constexpr IntSetting kUseMeiryoFont{"Qum/QumPriv", "_QumMeiryoFont", 1};
inline constexpr IntSetting kScaleDialogFont{"Qum/QumPriv", "_QumGetCurrentDialogFont", 0};
}  // namespace settings

class CProfile {
public:
    static QString GetString(const QString& section, const QString& entry,
                             const QString& defaultValue);
    static void SetString(const QString& section, const QString& entry, const QString& value);
    static int GetInt(const QString& section, const QString& entry, int defaultValue);
    static void SetInt(const QString& section, const QString& entry, int value);

    // Table entries; `section` overrides a null section of the entry.
    static QString Get(const StringSetting& s, const QString& section = {});
    static void Set(const StringSetting& s, const QString& value, const QString& section = {});
    static int Get(const IntSetting& s, const QString& section = {});
    static void Set(const IntSetting& s, int value, const QString& section = {});

    // Path of the file that holds the profile on this platform (for diagnostics and tests).
    static QString FileName();
};

}  // namespace orvo
