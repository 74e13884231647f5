// Dialog font choice. Templates are laid out for "ＭＳ ゴシック" 9 pt; when "Meiryo UI" is
// installed and the profile allows it, dialogs use Meiryo UI instead (one point smaller when
// the dialog would not fit the work area, or the size of an enclosing library dialog), and
// the size may be scaled up on screens larger than a reference size.
//
// Everything here is a pure function of a FontEnvironment (what the machine offers) and the
// two profile values, so the rules can be tested without a display. QtFontEnvironment.h
// fills the environment from Qt.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace orvo {

inline constexpr int kBaseFontPointSize = 9;
inline constexpr const char* kTemplateFace = "ＭＳ ゴシック";
inline constexpr const char* kMeiryoFace = "Meiryo UI";
// 52 letters whose extent gives the average character width.
inline constexpr const char* kMeasuringText =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Metrics of one face at one point size, as text measurement reports them.
struct FaceMetrics {
    int measuringTextWidth = 0;  // extent of kMeasuringText in pixels
    int height = 0;              // ascent + descent
    int externalLeading = 0;
};

struct FontEnvironment {
    bool osSupportsMeiryo = true;  // Windows 7 or later; any other platform counts as current
    bool meiryoInstalled = false;
    int screenWidth = 0;  // primary screen, pixels
    int screenHeight = 0;
    int workWidth = 0;  // primary work area, pixels
    int workHeight = 0;
    bool dpiKnown = true;
    int dpiX = 96;
    int dpiY = 96;
    int frameX = 0;  // dialog frame width on each side
    int frameY = 0;
    int captionHeight = 0;
    // Text measurement; empty or nullopt when the font cannot be created.
    std::function<std::optional<FaceMetrics>(const QString& face, int pointSize)> measure;
};

// The two profile values (section "Qum/QumPriv").
struct FontSettings {
    int useMeiryo = 1;      // "_QumMeiryoFont"
    int scaleToScreen = 0;  // "_QumGetCurrentDialogFont"
};
FontSettings ReadFontSettings();

// What the font rules need to know of a dialog template.
struct TemplateFontInfo {
    int widthDlu = 0;
    int heightDlu = 0;
    QString face;  // the template's own font
    int pointSize = kBaseFontPointSize;
};

// The font of the nearest enclosing library dialog, if any.
struct ParentDialogFont {
    QString face;
    int pointSize = 0;
};

struct FontChoice {
    bool substitute = false;  // true: give the template this face and size
    QString face;
    int pointSize = kBaseFontPointSize;
};

bool IsMeiryoAvailable(const FontEnvironment& env);
double GetScreenScale(const FontEnvironment& env, bool meiryo);
struct DpiScale {
    double x = 1;
    double y = 1;
};
std::optional<DpiScale> GetDpiScale(const FontEnvironment& env);
struct MeiryoRatios {
    double width = 1;
    double height = 1;
};
std::optional<MeiryoRatios> MeasureMeiryoRatios(const FontEnvironment& env, int pointSize);
// Dialog base units (average character width and height) of a face, from its metrics.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};
DialogBaseUnits BaseUnitsFromMetrics(const FaceMetrics& m);
// Returns the adjusted point size.
int AdjustMeiryoSize(const FontEnvironment& env, int pointSize, const ParentDialogFont* parent,
                     const TemplateFontInfo* tmpl, const QString& face);

FontChoice ChooseDialogFont(const FontEnvironment& env, const FontSettings& settings,
                            const ParentDialogFont* parent, const TemplateFontInfo* tmpl);
// The substituted point size for a dialog without parent and template, else 0.
int GetCurrentDialogFontSize(const FontEnvironment& env, const FontSettings& settings);

// Windows' MulDiv: a × b ÷ c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace orvo
