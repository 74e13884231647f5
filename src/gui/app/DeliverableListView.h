// CDeliverableListView: the deliverable list control (1012), a table of whole rows with grid
// lines, several rows selectable, and the state icon in front of column 0.
//
// Beyond a plain table it reports, as signals, what the dialog turns into commands:
//  - stateIconClicked(row): a left click on the state icon of a row (the area from the row's
//    left edge to the start of its text) without Shift or Ctrl: pressed and released on the
//    same row's icon without dragging in between; the click also selects the row as any
//    click does;
//  - spacePressed(): the space bar, which does nothing else here;
//  - the context menu request (customContextMenuRequested).
#pragma once

#include <QTableView>

namespace orvo {

class CStateIconDelegate;

class CDeliverableListView : public QTableView {
    Q_OBJECT

public:
    explicit CDeliverableListView(QWidget* parent = nullptr);

    // The state icon area of `row` in viewport coordinates; empty for a row out of range.
    QRect StateIconArea(int row) const;
    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;

signals:
    void stateIconClicked(int row);
    void spacePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The row under the state icon where the left button went down for a click, -1 for none
    // (or the mouse was dragged since).
    int StateIconRowAt(const QPoint& pos) const;

    CStateIconDelegate* delegate_;
    int pressedIconRow_ = -1;
    QPoint pressedAt_;
};

}  // namespace orvo
