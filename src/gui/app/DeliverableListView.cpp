/*
 * A row-selecting table whose first column holds a state icon that can be clicked on its own. The
 * delegate asks the style where the cell's text begins, and everything left of that counts as
 * icon. A click is pieced together from three events: the press remembers the icon's row in
 * pressedIconRow_, a long enough move forgets it, and the release emits the signal if it lands on
 * the same row's icon. The base class still gets every mouse event, so selection works as usual.
 */
#include "gui/app/DeliverableListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "gui/app/AppIcons.h"

namespace orvo {

// Knows where the text of a cell starts, as the style lays it out.
class CStateIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int TextLeft(const QStyleOptionViewItem& base, const QModelIndex& index,
                 const QWidget* widget) const {
        // Works on a copy, since initStyleOption fills in the cell's icon and text, and the text
        // position depends on both.
        QStyleOptionViewItem option = base;
        initStyleOption(&option, index);
        const QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).left();
    }
};

CDeliverableListView::CDeliverableListView(QWidget* parent)
    : QTableView(parent), delegate_(new CStateIconDelegate(this)) {
    // The view does not take ownership of a delegate set this way; its parent, given in the
    // initializer list, deletes it.
    setItemDelegateForColumn(0, delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    // Tab then moves the focus to the next widget instead of the next cell.
    setTabKeyNavigation(false);
    setIconSize(QSize(kStateIconSize, kStateIconSize));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed row heights keep long lists cheap: nothing is measured per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Leaves room for the icon or the text, whichever is taller: a font 16 high gives max(26, 22)
    // = 26, one 24 high gives 30.
    verticalHeader()->setDefaultSectionSize(
        std::max(kStateIconSize + 2, fontMetrics().height() + 6));
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

QRect CDeliverableListView::StateIconArea(int row) const {
    if (!model() || row < 0 || row >= model()->rowCount()) return {};
    const QModelIndex index = model()->index(row, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The option starts with the widget's own rectangle; the style needs the cell's to place the
    // text.
    option.rect = visualRect(index);
    const int textLeft = delegate_->TextLeft(option, index, this);
    // Both corners are inclusive, hence the -1: with the cell at 0 and the text at 31, the area
    // spans 0 to 30.
    return QRect(QPoint(option.rect.left(), option.rect.top()),
                 QPoint(textLeft - 1, option.rect.bottom()));
}

std::vector<int> CDeliverableListView::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // The selection model promises no order, so the rows are sorted from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CDeliverableListView::StateIconRowAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    // indexAt accepts any column, but the area lies in column 0, so a hit elsewhere in the row
    // gives -1.
    if (!index.isValid() || !StateIconArea(index.row()).contains(pos)) return -1;
    return index.row();
}

void CDeliverableListView::mousePressEvent(QMouseEvent* event) {
    const bool plainLeft = event->button() == Qt::LeftButton &&
                           !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    pressedAt_ = event->position().toPoint();
    pressedIconRow_ = plainLeft ? StateIconRowAt(pressedAt_) : -1;
    QTableView::mousePressEvent(event);
}

void CDeliverableListView::mouseMoveEvent(QMouseEvent* event) {
    // Once cancelled, the click stays cancelled even if the pointer returns. With a drag distance
    // of 10, a move by (6, 4) is enough.
    if (pressedIconRow_ >= 0 && (event->position().toPoint() - pressedAt_).manhattanLength() >=
                                    QApplication::startDragDistance())
        pressedIconRow_ = -1;
    QTableView::mouseMoveEvent(event);
}

void CDeliverableListView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Cleared before the modifier check, so an abandoned click cannot pair with a later release.
    // Releasing another button returns earlier and keeps it.
    const int pressed = std::exchange(pressedIconRow_, -1);
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    const int row = StateIconRowAt(event->position().toPoint());
    // The test for row >= 0 matters because -1 also equals -1 when neither press nor release hit
    // an icon.
    if (row >= 0 && row == pressed) emit stateIconClicked(row);
}

void CDeliverableListView::keyPressEvent(QKeyEvent* event) {
    // Space is kept from the base class, which would otherwise apply its own handling to the
    // current cell.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        emit spacePressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace orvo
