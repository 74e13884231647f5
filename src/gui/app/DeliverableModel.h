// CDeliverableModel: the deliverable list of a media session as a five-column table.
//
// The session owns the entries; the model only reads them. Whoever changes the session's
// list tells the model: AppendRows around an append, Reset around a reload, RowsChanged
// with the rows whose shown values changed (each run of adjacent rows becomes one
// dataChanged), so a view of tens of thousands of rows repaints only what changed.
//
// The cells hold text read from the medium. The view paints them as plain text; the model
// gives no tooltips, which QToolTip would take as rich text when they look like markup.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace orvo {

class CMediaSession;

class CDeliverableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kSourceName, kAreaNo, kRegisteredName, kSubtitle, kFolder, kColumnCount };
    // Initial widths in pixels, column 0 first.
    static constexpr int kInitialWidths[kColumnCount] = {120, 80, 120, 250, 200};

    explicit CDeliverableModel(const CMediaSession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Runs `append`, which adds `count` entries at the end of the session's list.
    void AppendRows(int count, const std::function<void()>& append);
    // Runs `change`, which may replace the session's list entirely.
    void Reset(const std::function<void()>& change);
    // The shown values of these rows changed; rows in any order, duplicates and rows out of
    // range are ignored.
    void RowsChanged(std::vector<int> rows);

private:
    const CMediaSession& session_;
};

}  // namespace orvo
