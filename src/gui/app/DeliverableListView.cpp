#include "gui/app/DeliverableListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "gui/app/AppIcons.h"

namespace orvo {

// Knows where the text of a cell starts, as the style lays it out.
class CStateIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int TextLeft(const QStyleOptionViewItem& base, const QModelIndex& index,
                 const QWidget* widget) const {
        QStyleOptionViewItem option = base;
        initStyleOption(&option, index);
        const QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).left();
    }
};

CDeliverableListView::CDeliverableListView(QWidget* parent)
    : QTableView(parent), delegate_(new CStateIconDelegate(this)) {
    setItemDelegateForColumn(0, delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setIconSize(QSize(kStateIconSize, kStateIconSize));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed row heights keep long lists cheap: nothing is measured per row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    option.rect = visualRect(index);
    const int textLeft = delegate_->TextLeft(option, index, this);
    return QRect(QPoint(option.rect.left(), option.rect.top()),
                 QPoint(textLeft - 1, option.rect.bottom()));
}

std::vector<int> CDeliverableListView::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CDeliverableListView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    if (StateIconArea(index.row()).contains(pos)) emit stateIconClicked(index.row());
}

void CDeliverableListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        emit spacePressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace orvo
