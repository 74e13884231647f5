// CQumSizControl: makes a dialog resizable with anchored controls, draws its size grip,
// limits its tracking size and stores its placement in the profile.
//
// Contract: create it, configure the maximum tracking size, Attach the dialog (its current
// size becomes the minimum size), register the controls with AddControl, then restore the
// placement (IsStoredPlacementUsable + GetStored*, else RestoreMaximized). Every Relayout
// starts from the rectangles recorded at registration, so repeated resizing never drifts.
// Deleting it saves the placement.
//
// The "window rectangle" here is the dialog's geometry in screen coordinates without the
// window-manager frame (QWidget::geometry), which Qt can both read and set before and after
// the window is shown; stored and restored sizes therefore agree exactly.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "gui/dialogs/DialogFont.h"
#include "gui/dialogs/Placement.h"

class QPainter;

namespace orvo {

enum : int {
    SIZ_MOVE_X = 0x01,
    SIZ_MOVE_Y = 0x02,
    SIZ_SIZE_X = 0x10,
    SIZ_SIZE_Y = 0x20,
};

struct SizeGripLine {
    QPoint from;
    QPoint to;
    QColor color;
};
// Three light and three dark diagonal lines ending in the corner (right, bottom).
std::vector<SizeGripLine> SizeGripLines(int right, int bottom);

// Monitors and work areas from QScreen; frame tolerance from `window` when it has a frame.
ScreenLayout CurrentScreenLayout(const QWidget* window = nullptr);
PlaceRect ToPlaceRect(const QRect& r);
QRect ToQRect(const PlaceRect& r);

class CQumSizControl {
public:
    struct SIZITEM {
        QPointer<QWidget> hWnd;
        int nFlags = 0;
        QRect rcInit;
        int nDivX = 1;
        int nDivY = 1;
    };

    // `section` names the dialog's own placement section; empty: nothing is stored.
    // `fonts` answers the font configuration fingerprint ("FONTSIZE").
    CQumSizControl(const QString& section, FontEnvironment fonts);
    ~CQumSizControl();
    CQumSizControl(const CQumSizControl&) = delete;
    CQumSizControl& operator=(const CQumSizControl&) = delete;

    // 0 = no limit, 1 = the size at Attach; the grip is on unless both are 1.
    void SetMaxTrackSize(int cx, int cy);
    void Attach(QWidget* window);
    void AddControl(QWidget* control, int flags);

    void Relayout();
    // Applies the minimum (size at Attach) and maximum tracking sizes to the window.
    void ApplyMinMaxInfo();
    void DrawSizeGrip(QPainter& painter) const;

    bool IsStoredPlacementUsable();
    int GetStoredX() const;
    int GetStoredY() const;
    int GetStoredWidth() const;
    int GetStoredHeight() const;
    PlaceRect GetStoredRect() const;
    void RestoreMaximized(QWidget* dialog);

    bool WriteWindowRect(const PlaceRect& rect);
    void SavePlacement();

    QWidget* Window() const { return m_hWnd; }
    const std::vector<SIZITEM>& Items() const { return m_items; }
    bool HasSizeGrip() const { return m_bSizeGrip; }
    QSize MinTrackSize() const { return {m_cxWindow, m_cyWindow}; }

private:
    StoredPlacement ReadStored() const;
    int CurrentFontSize() const;
    WindowShowState ShowState() const;

    QPointer<QWidget> m_hWnd;
    int m_cxClient = 0;
    int m_cyClient = 0;
    int m_cxWindow = 0;
    int m_cyWindow = 0;
    int m_cxMaxTrack = 1;
    int m_cyMaxTrack = 1;
    bool m_bSizeGrip = false;
    std::vector<SIZITEM> m_items;
    QString m_pszSection;
    FontEnvironment m_fonts;
};

}  // namespace orvo
