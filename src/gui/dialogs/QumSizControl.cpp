/*
 * Anchors a dialog's controls to its edges, limits its size, paints a grip in its corner and keeps
 * its placement in the profile. Attach records the starting size and AddControl the starting
 * rectangles; Relayout then computes positions from those records and the present size. Saving and
 * restoring gather the screen layout, stored values and show state here, leave the decision to the
 * Plan functions and carry out the result. The destructor saves too, so the dialog must still
 * exist at that point for anything to be written.
 */
#include "gui/dialogs/QumSizControl.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QScreen>

#include "gui/app/Settings.h"

namespace orvo {

// The right and bottom edges are exclusive, one past the last pixel, unlike QRect::right() and
// bottom(). A QRect at (10, 20) sized 300 x 200 becomes {10, 20, 310, 220}, so width is simply
// right minus left.
PlaceRect ToPlaceRect(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QRect ToQRect(const PlaceRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Each line cuts the corner at 45 degrees. The white ones start 5, 9 and 13 pixels from it, the
// dark ones 3, 7 and 11, so the two colours alternate. With right = bottom = 100, the first white
// line runs from (95, 100) to (100, 95).
std::vector<SizeGripLine> SizeGripLines(int right, int bottom) {
    std::vector<SizeGripLine> lines;
    for (int k : {4, 8, 12})
        lines.push_back({{right - k - 1, bottom}, {right, bottom - k - 1}, QColor(255, 255, 255)});
    for (int k : {0, 4, 8})
        lines.push_back({{right - k - 3, bottom}, {right, bottom - k - 3}, QColor(96, 96, 96)});
    return lines;
}

ScreenLayout CurrentScreenLayout(const QWidget* window) {
    ScreenLayout layout;
    for (const QScreen* s : QGuiApplication::screens())
        layout.monitors.push_back(
            {ToPlaceRect(s->geometry()), ToPlaceRect(s->availableGeometry())});
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        layout.virtualScreen = ToPlaceRect(primary->virtualGeometry());
    // The frame sizes come from the left and bottom borders, the gap between the outer frame and
    // the client geometry. For a child widget or null they keep their defaults.
    if (window && window->isWindow()) {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        layout.frameX = std::max(0, client.left() - frame.left());
        layout.frameY = std::max(0, frame.bottom() - client.bottom());
    }
    return layout;
}

CQumSizControl::CQumSizControl(const QString& section, FontEnvironment fonts)
    : m_pszSection(section), m_fonts(std::move(fonts)) {}

CQumSizControl::~CQumSizControl() {
    SavePlacement();
}

void CQumSizControl::SetMaxTrackSize(int cx, int cy) {
    m_cxMaxTrack = cx;
    m_cyMaxTrack = cy;
    // Decided from the raw arguments, before a 1 is replaced by the recorded size below.
    m_bSizeGrip = !(cx == 1 && cy == 1);
    // Before Attach the value 1 stays as a marker, and Attach resolves it once the size is known.
    if (m_hWnd) {
        if (m_cxMaxTrack == 1) m_cxMaxTrack = m_cxWindow;
        if (m_cyMaxTrack == 1) m_cyMaxTrack = m_cyWindow;
        ApplyMinMaxInfo();
    }
}

// Call this before AddControl, which ignores controls while no window is set. The size at this
// moment becomes both the minimum size and the base from which Relayout measures growth.
void CQumSizControl::Attach(QWidget* window) {
    m_hWnd = window;
    if (!window) return;
    m_cxClient = window->width();
    m_cyClient = window->height();
    m_cxWindow = window->geometry().width();
    m_cyWindow = window->geometry().height();
    if (m_cxMaxTrack == 1) m_cxMaxTrack = m_cxWindow;
    if (m_cyMaxTrack == 1) m_cyMaxTrack = m_cyWindow;
    ApplyMinMaxInfo();
}

void CQumSizControl::AddControl(QWidget* control, int flags) {
    if (!m_hWnd || !control) return;
    // Going through global coordinates gives the position relative to the window, even for a
    // control that is not its direct child.
    const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect client(m_hWnd->mapFromGlobal(global.topLeft()), global.size());
    m_items.push_back({control, flags, client, 1, 1});
}

void CQumSizControl::Relayout() {
    if (!m_hWnd) return;
    const QRect c = m_hWnd->rect();
    // Growth is measured from the size at Attach, not from the previous layout. If the width was
    // 400 and is now 460, dx is 60: a SIZ_MOVE_X control at x = 300 goes to 360, and a SIZ_SIZE_X
    // control 100 wide becomes 160.
    const int dx = c.width() - m_cxClient;
    const int dy = c.height() - m_cyClient;
    for (const SIZITEM& item : m_items) {
        // The QPointer turns null when a control is deleted, so its entry is skipped.
        if (!item.hWnd) continue;
        int x = c.left() + item.rcInit.left();
        int y = c.top() + item.rcInit.top();
        int w = item.rcInit.width();
        int h = item.rcInit.height();
        if (item.nFlags & SIZ_MOVE_X) x += dx / item.nDivX;
        if (item.nFlags & SIZ_MOVE_Y) y += dy / item.nDivY;
        if (item.nFlags & SIZ_SIZE_X) w += dx / item.nDivX;
        if (item.nFlags & SIZ_SIZE_Y) h += dy / item.nDivY;
        item.hWnd->setGeometry(x, y, std::max(0, w), std::max(0, h));
    }
    // Repaints the whole window, since the grip moves with the corner and its old lines must be
    // erased.
    m_hWnd->update();
}

void CQumSizControl::ApplyMinMaxInfo() {
    if (!m_hWnd) return;
    m_hWnd->setMinimumSize(m_cxWindow, m_cyWindow);
    // Zero or less means no limit, which Qt expresses as QWIDGETSIZE_MAX.
    m_hWnd->setMaximumSize(m_cxMaxTrack > 0 ? m_cxMaxTrack : QWIDGETSIZE_MAX,
                           m_cyMaxTrack > 0 ? m_cyMaxTrack : QWIDGETSIZE_MAX);
}

void CQumSizControl::DrawSizeGrip(QPainter& painter) const {
    if (!m_hWnd || !m_bSizeGrip || m_hWnd->isMaximized()) return;
    const QRect c = m_hWnd->rect();
    painter.save();
    for (const SizeGripLine& line : SizeGripLines(c.left() + c.width(), c.top() + c.height())) {
        painter.setPen(QPen(line.color, 1, Qt::SolidLine));
        painter.drawLine(line.from, line.to);
    }
    painter.restore();
}

StoredPlacement CQumSizControl::ReadStored() const {
    StoredPlacement s;
    s.rect = GetStoredRect();
    s.fontSize = CProfile::Get(settings::kPlaceFontSize, m_pszSection);
    s.state = CProfile::Get(settings::kPlaceState, m_pszSection);
    // The corner values are read without a section, so they are shared between dialogs, whereas
    // the values above belong to this one.
    s.cornerX = CProfile::Get(settings::kCornerX);
    s.cornerY = CProfile::Get(settings::kCornerY);
    s.cornerPos = CProfile::Get(settings::kCornerPos);
    return s;
}

int CQumSizControl::CurrentFontSize() const {
    return GetCurrentDialogFontSize(m_fonts, ReadFontSettings());
}

WindowShowState CQumSizControl::ShowState() const {
    // Minimized is tested first because a window can carry both states at once.
    if (m_hWnd && m_hWnd->isMinimized()) return WindowShowState::Minimized;
    if (m_hWnd && m_hWnd->isMaximized()) return WindowShowState::Maximized;
    return WindowShowState::Normal;
}

PlaceRect CQumSizControl::GetStoredRect() const {
    return {CProfile::Get(settings::kPlaceLeft, m_pszSection),
            CProfile::Get(settings::kPlaceTop, m_pszSection),
            CProfile::Get(settings::kPlaceRight, m_pszSection),
            CProfile::Get(settings::kPlaceBottom, m_pszSection)};
}

int CQumSizControl::GetStoredX() const {
    return StoredX(ReadStored());
}
int CQumSizControl::GetStoredY() const {
    return StoredY(ReadStored());
}
int CQumSizControl::GetStoredWidth() const {
    return GetStoredRect().Width();
}
int CQumSizControl::GetStoredHeight() const {
    return GetStoredRect().Height();
}

bool CQumSizControl::WriteWindowRect(const PlaceRect& rect) {
    if (!m_hWnd) return false;
    // While maximized, the geometry covers the screen, so the rectangle to return to is passed
    // separately; an empty one counts as unknown.
    std::optional<PlaceRect> normal;
    if (m_hWnd->isMaximized()) normal = ToPlaceRect(m_hWnd->normalGeometry());
    if (normal && normal->IsEmpty()) normal.reset();
    const auto write = PlanWindowRectWrite(CurrentScreenLayout(m_hWnd), rect, ShowState(), normal,
                                           !m_pszSection.isEmpty());
    if (!write) return false;
    // A plan without a rectangle updates only the state and leaves the stored position and its
    // font size alone. The two are written together because PlanRestore receives the stored font
    // size along with the current one.
    if (write->rect) {
        CProfile::Set(settings::kPlaceFontSize, CurrentFontSize(), m_pszSection);
        CProfile::Set(settings::kPlaceLeft, write->rect->left, m_pszSection);
        CProfile::Set(settings::kPlaceTop, write->rect->top, m_pszSection);
        CProfile::Set(settings::kPlaceRight, write->rect->right, m_pszSection);
        CProfile::Set(settings::kPlaceBottom, write->rect->bottom, m_pszSection);
    }
    CProfile::Set(settings::kPlaceState, write->state, m_pszSection);
    return true;
}

void CQumSizControl::SavePlacement() {
    // Also covers a dialog already destroyed, for which the pointer is null.
    if (!m_hWnd || !m_hWnd->isWindow()) return;
    const PlaceRect window = ToPlaceRect(m_hWnd->geometry());
    // The shared corner is updated only after the dialog's own placement was accepted.
    if (!WriteWindowRect(window)) return;
    const auto corner = PlanCornerSave(CurrentScreenLayout(m_hWnd), window, m_hWnd->isMaximized(),
                                       CProfile::Get(settings::kCornerPos));
    if (!corner) return;
    CProfile::Set(settings::kCornerX, corner->x);
    CProfile::Set(settings::kCornerY, corner->y);
    CProfile::Set(settings::kCornerPos, corner->pos);
}

// More than a query: when the plan asks for it, the current geometry is written over the stored
// one, and a failed write makes the answer false.
bool CQumSizControl::IsStoredPlacementUsable() {
    const bool canWrite = m_hWnd && m_hWnd->isWindow() && !m_pszSection.isEmpty();
    const PlaceRect current = m_hWnd ? ToPlaceRect(m_hWnd->geometry()) : PlaceRect{};
    const RestorePlan plan = PlanRestore(CurrentScreenLayout(m_hWnd), ReadStored(),
                                         CurrentFontSize(), current, ShowState(), canWrite);
    if (plan.rewrite && !WriteWindowRect(current)) return false;
    return plan.usable;
}

void CQumSizControl::RestoreMaximized(QWidget* dialog) {
    if (!dialog || CProfile::Get(settings::kPlaceState, m_pszSection) != 1) return;
    const PlaceRect rect = GetStoredRect();
    const ScreenLayout screens = CurrentScreenLayout(dialog);
    if (!rect.IsEmpty() && GetMonitorWorkArea(screens, rect, MonitorFallback::None)) {
        // The normal geometry is set before maximizing, so that un-maximizing returns to the
        // stored rectangle, clamped to the work area.
        if (const auto clamped = ClampRectToWorkArea(screens, rect))
            dialog->setGeometry(ToQRect(*clamped));
    }
    dialog->setWindowState((dialog->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

}  // namespace orvo
