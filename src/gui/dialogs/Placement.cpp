/*
 * Works out where windows may stand and what to store about them, without touching a window or the
 * profile. Saving is planned in two parts, the size with its state and the shared corner.
 * Restoring checks the stored size, replaces it by the current one if need be, and then places it
 * at the corner. The functions keep no state: screens, rectangles and stored values all come in as
 * arguments.
 */
#include "gui/dialogs/Placement.h"

#include <algorithm>
#include <cstdlib>

namespace orvo {
namespace {

// Both extents must be positive before they are multiplied, since two negative ones, for
// rectangles apart on both axes, would give a positive area. Rectangles that merely touch have
// area 0.
long long OverlapArea(const PlaceRect& a, const PlaceRect& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The gap on an axis is 0 where the rectangles overlap on it. A rectangle ending at 90 beside a
// monitor starting at 100 gives dx = 10. The square is enough for comparing distances, so no root
// is taken.
long long DistanceSquared(const PlaceRect& a, const PlaceRect& b) {
    const long long dx = std::max({0, b.left - a.right, a.left - b.right});
    const long long dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

std::optional<PlaceRect> GetMonitorWorkArea(const ScreenLayout& screens, const PlaceRect& rect,
                                            MonitorFallback fallback) {
    const MonitorInfo* best = nullptr;
    long long bestArea = 0;
    for (const MonitorInfo& m : screens.monitors) {
        const long long area = OverlapArea(rect, m.bounds);
        // Strictly greater, so the first monitor wins a tie, and `best` stays null when nothing
        // overlaps, which is what starts the search for the nearest.
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    if (!best && fallback == MonitorFallback::Nearest) {
        long long bestDistance = 0;
        for (const MonitorInfo& m : screens.monitors) {
            const long long d = DistanceSquared(rect, m.bounds);
            if (!best || d < bestDistance) {
                bestDistance = d;
                best = &m;
            }
        }
    }
    if (!best) return std::nullopt;
    return best->work;
}

std::optional<PlaceRect> ClampRectToWorkArea(const ScreenLayout& screens, const PlaceRect& rect) {
    const auto work = GetMonitorWorkArea(screens, rect, MonitorFallback::Nearest);
    if (!work) return std::nullopt;
    // Swapped edges are put in order first: left 300 and right 100 become left 100 and width 200.
    int left = std::min(rect.left, rect.right);
    int top = std::min(rect.top, rect.bottom);
    const int w = std::abs(rect.right - rect.left);
    const int h = std::abs(rect.bottom - rect.top);
    // Right and bottom are corrected before left and top, which lets the top-left corner win. With
    // a work area from 0 to 1000, a window 1200 wide at 50 first moves to -200 and then to 0.
    if (work->right < left + w) left = work->right - w;
    if (work->bottom < top + h) top = work->bottom - h;
    if (left < work->left) left = work->left;
    if (top < work->top) top = work->top;
    return PlaceRect{left, top, left + w, top + h};
}

std::optional<RectWrite> PlanWindowRectWrite(const ScreenLayout& screens, const PlaceRect& window,
                                             WindowShowState show,
                                             const std::optional<PlaceRect>& normalRect,
                                             bool hasSection) {
    const PlaceRect& v = screens.virtualScreen;
    if (show == WindowShowState::Minimized || !hasSection) return std::nullopt;
    // The frame tolerance admits windows whose border hangs over the edge: with frameX 8 and a
    // virtual screen starting at 0, left = -8 passes and -9 does not. The test applies to
    // maximized windows too.
    if (window.left < v.left - screens.frameX || window.top < v.top - screens.frameY ||
        window.right > v.right + screens.frameX || window.bottom > v.bottom + screens.frameY ||
        window.right == window.left || window.bottom == window.top)
        return std::nullopt;
    if (show == WindowShowState::Maximized) return RectWrite{normalRect, 1};
    return RectWrite{window, 0};
}

std::optional<CornerWrite> PlanCornerSave(const ScreenLayout& screens, const PlaceRect& window,
                                          bool maximized, int storedPos) {
    const PlaceRect& r = window;
    const int cx = static_cast<int>(r.left + (r.right - r.left) * 0.5);
    const int cy = static_cast<int>(r.top + (r.bottom - r.top) * 0.5);
    const auto work = GetMonitorWorkArea(screens, r, MonitorFallback::Nearest);
    if (!work || maximized) return std::nullopt;
    const int midX = (work->left + work->right) / 2;
    const int midY = (work->top + work->bottom) / 2;
    // The half of the work area that holds the window's centre picks the corner. In a work area of
    // 1920 by 1040 at the origin, a window from 1200, 600 to 1800, 1000 has its centre at 1500,
    // 800, right of 960 and below 520, so 1800, 1000 is stored with code 2 + 1 = 3.
    const bool right = cx > midX;
    const bool bottom = cy > midY;
    if (static_cast<int>(0.7 * work->Width()) >= r.Width() &&
        static_cast<int>(0.7 * work->Height()) >= r.Height())
        return CornerWrite{right ? r.right : r.left, bottom ? r.bottom : r.top,
                           (right ? 2 : 0) + (bottom ? 1 : 0)};
    // Reached when either extent is above 70 %. The code is passed on unchanged, even one outside
    // 0 to 3, which takes the top-left coordinates.
    switch (storedPos) {
        case 3:
            return CornerWrite{r.right, r.bottom, storedPos};
        case 2:
            return CornerWrite{r.right, r.top, storedPos};
        case 1:
            return CornerWrite{r.left, r.bottom, storedPos};
        default:
            return CornerWrite{r.left, r.top, storedPos};
    }
}

// Codes 2 and 3 store the right edge, so the width is taken off: corner 1800 with width 600 gives
// 1200. Only the size of `rect` counts here, not its position.
int StoredX(const StoredPlacement& s) {
    switch (s.cornerPos) {
        case 0:
        case 1:
            return s.cornerX;
        case 2:
        case 3:
            return s.cornerX - s.rect.Width();
        default:
            return 0;
    }
}

int StoredY(const StoredPlacement& s) {
    switch (s.cornerPos) {
        case 0:
        case 2:
            return s.cornerY;
        case 1:
        case 3:
            return s.cornerY - s.rect.Height();
        default:
            return 0;
    }
}

bool IsStoredRectValid(const ScreenLayout& screens, const StoredPlacement& s) {
    const PlaceRect& v = screens.virtualScreen;
    const PlaceRect& r = s.rect;
    return r.left >= v.left && r.top >= v.top && r.right > r.left && r.bottom > r.top &&
           r.right <= v.right && r.bottom <= v.bottom;
}

RestorePlan PlanRestore(const ScreenLayout& screens, const StoredPlacement& stored,
                        int currentFontSize, const PlaceRect& currentWindow, WindowShowState show,
                        bool canWriteCurrent) {
    RestorePlan plan;
    // A placement stored as maximized has no target to compute; the plan goes back unusable and
    // without a rewrite.
    if (stored.state == 1) return plan;
    StoredPlacement s = stored;
    if (s.fontSize != currentFontSize || !IsStoredRectValid(screens, s)) {
        if (!canWriteCurrent) return plan;
        plan.rewrite = PlanWindowRectWrite(screens, currentWindow, show, std::nullopt, true);
        if (!plan.rewrite) return plan;
        // A maximized window yields no rectangle, since no normal one is passed above; the stored
        // size then stays in use.
        if (plan.rewrite->rect) s.rect = *plan.rewrite->rect;
        s.state = plan.rewrite->state;
        s.fontSize = currentFontSize;
    }
    const PlaceRect& v = screens.virtualScreen;
    // From here on a plan can be unusable and still carry a rewrite, so callers have to look at
    // the two separately.
    if (s.cornerX < v.left || s.cornerY < v.top || s.cornerPos < 0) return plan;
    const int x = StoredX(s);
    const int y = StoredY(s);
    const int w = s.rect.Width();
    const int h = s.rect.Height();
    // The whole window must lie on the virtual screen, not just its corner. The target is filled
    // in either way and means something only when `usable` is set.
    plan.usable = x >= v.left && y >= v.top && x + w <= v.right && y + h <= v.bottom;
    plan.target = PlaceRect{x, y, x + w, y + h};
    return plan;
}

}  // namespace orvo
