// The findings of a medium check in a sortable list (severity icon, code, file, line,
// message, all shown as plain text), with a "CSV保存" button that writes them as a CSV report
// into a folder the user picks outside the medium.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "core/operations/MediumCheck.h"

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTreeView;

namespace orvo {

class CCheckFindingsDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { kSeverity, kCode, kFile, kLine, kMessage, kColumns };

    // `mediumFolder`: the checked medium; the report is never written inside it.
    CCheckFindingsDialog(MediumCheckReport report, QString mediumFolder, QWidget* parent = nullptr);

    QTreeView* view() const { return view_; }
    QPushButton* saveButton() const { return save_; }
    // The report last written, empty before.
    const QString& savedPath() const { return savedPath_; }

    // The report as CSV: UTF-8 with a byte-order mark, CRLF line ends, a header row, fields
    // quoted where RFC 4180 needs it.
    static QByteArray CsvReport(const MediumCheckReport& report);
    // The name the report gets in `folder`: 検査結果.csv, or 検査結果(2).csv… when taken.
    static QString FreeReportPath(const QString& folder);

public slots:
    // Asks for a folder (SelectFolder) and writes the report there.
    void SaveCsv();

private:
    MediumCheckReport report_;
    QString mediumFolder_;
    QStandardItemModel* model_;
    QSortFilterProxyModel* sorted_;
    QTreeView* view_;
    QLabel* status_;
    QPushButton* save_;
    QString savedPath_;
};

}  // namespace orvo
