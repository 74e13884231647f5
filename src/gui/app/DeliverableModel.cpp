/*
 * Answers a view's questions straight from the session: a cell is built from its entry when asked
 * for, and nothing is cached here, not even the row count. A change to the session's list
 * therefore has to run inside AppendRows or Reset, which put Qt's begin and end notifications
 * around it. RowsChanged comes after the fact, for entries already edited in place.
 */
#include "gui/app/DeliverableModel.h"

#include <algorithm>

#include "core/base/PathOps.h"
#include "core/model/MediaSession.h"
#include "gui/app/AppIcons.h"

namespace orvo {
namespace {

// In the order of the Column enum, which indexes it; a missing entry would be a null pointer.
const char* const kHeaders[CDeliverableModel::kColumnCount] = {
    "元ファイル名", "測量区域No", "登録成果ファイル名", "成果ファイル名副題", "ファイルパス"};

}  // namespace

CDeliverableModel::CDeliverableModel(const CMediaSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {}

int CDeliverableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : session_.GetDeliverableCount();
}

int CDeliverableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CDeliverableModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value, so GetDeliverable is not asked for an entry beyond
    // the list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SEIKAITEM& item = session_.GetDeliverable(index.row());
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        switch (column) {
            case kSourceName:
                return QString::fromStdString(SplitFileName(item.sourcePath));
            case kAreaNo:
                return QString::number(item.areaNo);
            case kRegisteredName:
                return QString::fromStdString(item.registeredName);
            case kSubtitle:
                return QString::fromStdString(item.subtitle);
            case kFolder:
                return QString::fromStdString(SplitFolder(item.sourcePath));
            default:
                return {};
        }
    }
    if (role == Qt::DecorationRole && column == kSourceName) return StateIcon(item.toRegister);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column == kAreaNo ? Qt::AlignCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant CDeliverableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == kAreaNo ? Qt::AlignCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// beginInsertRows has to come before the session grows, since `first` is the live count: with 10
// rows and `count` 3 it announces rows 10 to 12. With `count` zero or less, `append` is not run at
// all.
void CDeliverableModel::AppendRows(int count, const std::function<void()>& append) {
    if (count <= 0) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + count - 1);
    append();
    endInsertRows();
}

void CDeliverableModel::Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
}

// Sorting and dropping duplicates lets one pass find the runs: with 10 rows, {7, 3, 4, 4, 99}
// becomes {3, 4, 7} and gives two signals, rows 3 to 4 and row 7.
void CDeliverableModel::RowsChanged(std::vector<int> rows) {
    const int count = rowCount();
    std::erase_if(rows, [count](int r) { return r < 0 || r >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        emit dataChanged(index(rows[i], 0), index(rows[j], kColumnCount - 1));
        i = j + 1;
    }
}

}  // namespace orvo
