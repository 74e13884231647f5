/*
 * Decides which face and point size a dialog gets. ChooseDialogFont starts from the template font,
 * switches to Meiryo UI if allowed and available, lets AdjustMeiryoSize correct the size, and last
 * applies the screen scale. The machine's properties come in through FontEnvironment; only
 * ReadFontSettings touches the profile.
 */
#include "gui/dialogs/DialogFont.h"

#include <cstdint>
#include <cstdlib>

#include "gui/app/Settings.h"

namespace orvo {

FontSettings ReadFontSettings() {
    return {CProfile::Get(settings::kUseMeiryoFont), CProfile::Get(settings::kScaleDialogFont)};
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits, as it may not fit an int. Rounding works on absolute
    // values and the sign is put back afterwards: 7 × 1 ÷ 2 gives (7 + 1) / 2 = 4, and -7 gives
    // -4.
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t q = (std::llabs(p) + half) / std::llabs(c);
    return static_cast<int>(negative ? -q : q);
}

bool IsMeiryoAvailable(const FontEnvironment& env) {
    return env.osSupportsMeiryo && env.meiryoInstalled;
}

double GetScreenScale(const FontEnvironment& env, bool meiryo) {
    const int refW = meiryo ? 1280 : 1024;
    const int refH = meiryo ? 900 : 768;
    // The screen must exceed the reference in both directions to be scaled. The smaller factor is
    // then used: 1920 × 1080 with Meiryo gives 1.5 and 1.2, so 1.2.
    if (env.screenWidth <= refW || env.screenHeight <= refH) return 1;
    const double fx = static_cast<double>(env.screenWidth) / refW;
    const double fy = static_cast<double>(env.screenHeight) / refH;
    return fx < fy ? fx : fy;
}

std::optional<DpiScale> GetDpiScale(const FontEnvironment& env) {
    if (!env.dpiKnown) return std::nullopt;
    if (env.dpiX == 96 && env.dpiY == 96) return DpiScale{};
    return DpiScale{env.dpiX / 96.0, env.dpiY / 96.0};
}

std::optional<MeiryoRatios> MeasureMeiryoRatios(const FontEnvironment& env, int pointSize) {
    if (!env.measure) return std::nullopt;
    const auto gothic = env.measure(QString::fromUtf8(kTemplateFace), pointSize);
    const auto meiryo = env.measure(QString::fromUtf8(kMeiryoFace), pointSize);
    if (!gothic || !meiryo) return std::nullopt;
    const int gothicHeight = gothic->height + gothic->externalLeading;
    // Both values are divisors below.
    if (gothic->measuringTextWidth <= 0 || gothicHeight <= 0) return std::nullopt;
    return MeiryoRatios{
        (meiryo->measuringTextWidth / 52.0) / (gothic->measuringTextWidth / 52.0),
        static_cast<double>(meiryo->height + meiryo->externalLeading) / gothicHeight};
}

DialogBaseUnits BaseUnitsFromMetrics(const FaceMetrics& m) {
    // Dividing by 26 gives twice the average width of the 52 letters, so adding 1 and halving
    // rounds it: an extent of 338 gives 13, then 7.
    return {(m.measuringTextWidth / 26 + 1) / 2, m.height};
}

int AdjustMeiryoSize(const FontEnvironment& env, int pointSize, const ParentDialogFont* parent,
                     const TemplateFontInfo* tmpl, const QString& face) {
    if (!tmpl || face != QString::fromUtf8(kMeiryoFace) || !IsMeiryoAvailable(env))
        return pointSize;
    // An enclosing dialog in the same face passes on its size without a fit check, so nested
    // dialogs match.
    if (parent && parent->face == face && parent->pointSize != 0 && parent->pointSize != pointSize)
        return parent->pointSize;

    // Fit check: the template's size under its own font, framed, against the work area.
    double w = 0;
    double h = 0;
    // Without a measurement, only the frame and caption count in the check.
    if (env.measure) {
        if (const auto m = env.measure(tmpl->face, tmpl->pointSize)) {
            const DialogBaseUnits base = BaseUnitsFromMetrics(*m);
            // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of
            // the base height: 200 units at a base of 7 are 350 pixels.
            w = MulDiv(tmpl->widthDlu, base.x, 4);
            h = MulDiv(tmpl->heightDlu, base.y, 8);
        }
    }
    w += 2 * env.frameX;
    h += 2 * env.frameY + env.captionHeight;
    double workW = env.workWidth;
    double workH = env.workHeight;
    if (const auto dpi = GetDpiScale(env)) {
        // Brings the work area to 96 dpi: 1920 pixels at 144 dpi count as 1280.
        workW /= dpi->x;
        workH /= dpi->y;
    }
    if (const auto ratios = MeasureMeiryoRatios(env, pointSize)) {
        w *= ratios->width;
        h *= ratios->height;
    }
    // An exact fit counts as too large. The size drops by one point at most; the smaller size is
    // not checked again.
    if (w >= workW || h >= workH) return pointSize - 1;
    return pointSize;
}

FontChoice ChooseDialogFont(const FontEnvironment& env, const FontSettings& settings,
                            const ParentDialogFont* parent, const TemplateFontInfo* tmpl) {
    FontChoice choice{false, QString::fromUtf8(kTemplateFace), kBaseFontPointSize};
    if (settings.useMeiryo != 0 && IsMeiryoAvailable(env)) {
        choice.face = QString::fromUtf8(kMeiryoFace);
        choice.pointSize = AdjustMeiryoSize(env, choice.pointSize, parent, tmpl, choice.face);
        choice.substitute = true;
    }
    if (settings.scaleToScreen != 0) {
        // Must follow the face choice, since the reference size depends on it.
        const double x = GetScreenScale(env, choice.substitute);
        if (x > 1) {
            // Rounds to the nearest point: 1.2 × 9 + 0.5 = 11.3 gives 11.
            choice.pointSize = static_cast<int>(x * choice.pointSize + 0.5);
            // Scaling alone also makes a substitution, with the template's face kept.
            choice.substitute = true;
        }
    }
    return choice;
}

int GetCurrentDialogFontSize(const FontEnvironment& env, const FontSettings& settings) {
    // With no template, AdjustMeiryoSize returns the base size unchanged, so only the screen scale
    // can alter it.
    const FontChoice c = ChooseDialogFont(env, settings, nullptr, nullptr);
    return c.substitute ? c.pointSize : 0;
}

}  // namespace orvo
