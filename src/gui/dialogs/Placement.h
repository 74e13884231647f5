// Window placement arithmetic of the size control, over plain rectangles and numbers.
//
// A window's size is stored per dialog ("LEFT", "TOP", "RIGHT", "BOTTOM", "FONTSIZE",
// "STATE") while its position is one anchor corner shared by all library dialogs
// ("_SizControl_X", "_SizControl_Y", "_SizControl_POS": 0 top-left, 1 bottom-left,
// 2 top-right, 3 bottom-right), so each dialog reopens with that corner at the same point.
// Rectangles are screen coordinates of the virtual screen; right and bottom are exclusive.
#pragma once

#include <optional>
#include <vector>

namespace orvo {

struct PlaceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PlaceRect&) const = default;
};

struct MonitorInfo {
    PlaceRect bounds;
    PlaceRect work;  // without task bars
};

// The monitors, the virtual screen (their union) and the sizing-frame tolerance.
struct ScreenLayout {
    std::vector<MonitorInfo> monitors;
    PlaceRect virtualScreen;
    int frameX = 0;
    int frameY = 0;
};

enum class MonitorFallback { None, Nearest };
enum class WindowShowState { Normal, Maximized, Minimized };

// Values as stored in the profile; missing ones are 0.
struct StoredPlacement {
    PlaceRect rect;
    int fontSize = 0;
    int state = 0;
    int cornerX = 0;
    int cornerY = 0;
    int cornerPos = 0;
    bool operator==(const StoredPlacement&) const = default;
};

// The work area of the monitor the rectangle lies on (the one it overlaps most); with
// Nearest, the closest monitor when it lies on none.
std::optional<PlaceRect> GetMonitorWorkArea(const ScreenLayout& screens, const PlaceRect& rect,
                                            MonitorFallback fallback);

// Moves the rectangle, size unchanged, into the work area of its nearest monitor; the
// top-left corner wins when it is larger. Nullopt when there is no monitor.
std::optional<PlaceRect> ClampRectToWorkArea(const ScreenLayout& screens, const PlaceRect& rect);

// What WriteWindowRect stores: nullopt when nothing may be written (minimized, degenerate,
// beyond the virtual screen by more than the frame, no section). For a maximized window
// only "STATE" = 1 and, when known, its normal rectangle.
struct RectWrite {
    std::optional<PlaceRect> rect;
    int state = 0;
};
std::optional<RectWrite> PlanWindowRectWrite(const ScreenLayout& screens, const PlaceRect& window,
                                             WindowShowState show,
                                             const std::optional<PlaceRect>& normalRect,
                                             bool hasSection);

// The shared corner to store when a window with this rectangle closes; nullopt when the
// corner is left alone (maximized, or no monitor). A window larger than 70 % of its work
// area keeps the stored corner code and takes its coordinates from that corner.
struct CornerWrite {
    int x = 0;
    int y = 0;
    int pos = 0;
    bool operator==(const CornerWrite&) const = default;
};
std::optional<CornerWrite> PlanCornerSave(const ScreenLayout& screens, const PlaceRect& window,
                                          bool maximized, int storedPos);

// Left and top edge of a window whose stored corner is (cornerX, cornerY); 0 for an unknown
// corner code.
int StoredX(const StoredPlacement& s);
int StoredY(const StoredPlacement& s);

// Whether the stored rectangle lies on the virtual screen and is not degenerate.
bool IsStoredRectValid(const ScreenLayout& screens, const StoredPlacement& s);

// The restore decision at dialog start. When the stored size is unusable (other font
// configuration, rectangle off screen) and the window may be written, the stored rectangle
// is replaced by the window's current one (`rewrite`) before the corner is applied.
struct RestorePlan {
    std::optional<RectWrite> rewrite;
    bool usable = false;
    PlaceRect target;  // where to put the window when usable
};
RestorePlan PlanRestore(const ScreenLayout& screens, const StoredPlacement& stored,
                        int currentFontSize, const PlaceRect& currentWindow, WindowShowState show,
                        bool canWriteCurrent);

}  // namespace orvo
