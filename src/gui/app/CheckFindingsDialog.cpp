/*
 * Shows the findings of a check in a sortable table and saves them as CSV outside the checked
 * folder. The constructor copies each finding into a row of the item model, and a proxy between
 * model and view does the sorting by separate keys. Saving goes back to the stored report instead
 * of the table, so the file keeps the report's order however the list is sorted. The label under
 * the list carries the counts first and then the outcome of the latest save attempt.
 */
#include "gui/app/CheckFindingsDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/dialogs/SelectFolder.h"

namespace orvo {
namespace {

// Any severity other than Error reads as a warning. The words hold no comma, quote or line break,
// which lets CsvReport write them without CsvField.
const char* SeverityText(FindingSeverity severity) {
    return severity == FindingSeverity::Error ? "エラー" : "警告";
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One CSV field (RFC 4180): quoted when it holds a comma, a quote or a line break.
QByteArray CsvField(const QByteArray& text) {
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a"b becomes "a""b".
    quoted.replace("\"", "\"\"");
    return "\"" + quoted + "\"";
}

// Text shown as it is: an item never interprets markup, and the sort role orders the column.
// A tooltip is taken as rich text or not by a guess at its first line, so it is always given
// as rich text holding the text escaped.
QStandardItem* Item(const QString& text, const QVariant& sortKey) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sortKey, Qt::UserRole);
    item->setToolTip(Qt::convertFromPlainText(text));
    return item;
}

}  // namespace

CCheckFindingsDialog::CCheckFindingsDialog(MediumCheckReport report, QString mediumFolder,
                                           QWidget* parent)
    : QDialog(parent),
      report_(std::move(report)),
      mediumFolder_(std::move(mediumFolder)),
      model_(new QStandardItemModel(0, kColumns, this)),
      sorted_(new QSortFilterProxyModel(this)),
      view_(new QTreeView(this)),
      status_(new QLabel(this)),
      save_(new QPushButton("CSV保存", this)) {
    setWindowTitle("検査結果");
    model_->setHorizontalHeaderLabels({"重要度", "コード", "ファイル", "行", "内容"});
    const QIcon errorIcon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const CheckFinding& f : report_.findings) {
        const bool error = f.severity == FindingSeverity::Error;
        // The keys 0 and 1 put errors before warnings in ascending order, independent of the words
        // shown.
        QStandardItem* severity = Item(SeverityText(f.severity), error ? 0 : 1);
        severity->setIcon(error ? errorIcon : warningIcon);
        // The line column sorts by number, so 9 comes before 10, which as text would be reversed.
        // A finding without a positive line shows an empty cell but keeps its number as key, and
        // so sorts ahead of real lines. The model takes ownership of the items.
        model_->appendRow(
            {severity, Item(FromUtf8(f.code), FromUtf8(f.code)),
             Item(FromUtf8(f.file), FromUtf8(f.file)),
             Item(f.line > 0 ? QString::number(f.line) : QString(), static_cast<qlonglong>(f.line)),
             Item(FromUtf8(f.message), FromUtf8(f.message))});
    }
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(Qt::UserRole);
    view_->setModel(sorted_);
    view_->setRootIsDecorated(false);
    // Lets the view measure one row and use its height for the rest, which keeps long lists quick.
    view_->setUniformRowHeights(true);
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder);  // the check's order until a header is clicked
    view_->header()->setSectionResizeMode(QHeaderView::Interactive);
    view_->setTextElideMode(Qt::ElideRight);

    // The label later shows paths and error texts, which must not be read as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setText(
        QString("エラー %1 件、警告 %2 件").arg(report_.errors()).arg(report_.warnings()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(save_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &CCheckFindingsDialog::SaveCsv);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(900, 480);
}

QByteArray CCheckFindingsDialog::CsvReport(const MediumCheckReport& report) {
    // The byte-order mark lets spreadsheet programs recognise the text as UTF-8.
    QByteArray csv = "\xEF\xBB\xBF";
    csv += QString("重要度,コード,ファイル,行,内容\r\n").toUtf8();
    for (const CheckFinding& f : report.findings) {
        csv += QByteArray(SeverityText(f.severity)) + ',' +
               CsvField(QByteArray::fromStdString(f.code)) + ',' +
               CsvField(QByteArray::fromStdString(f.file)) + ',' +
               (f.line > 0 ? QByteArray::number(static_cast<qlonglong>(f.line)) : QByteArray()) +
               ',' + CsvField(QByteArray::fromStdString(f.message)) + "\r\n";
    }
    return csv;
}

QString CCheckFindingsDialog::FreeReportPath(const QString& folder) {
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    QString path = base + "検査結果.csv";
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately and such a name counts as taken. With the plain name and (2) both present, the
    // result is 検査結果(3).csv.
    for (int i = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++i)
        path = base + QString("検査結果(%1).csv").arg(i);
    return path;
}

void CCheckFindingsDialog::SaveCsv() {
    BROWSEREQUEST request;
    request.prompt = "検査結果のCSVファイルを保存するフォルダを選択して下さい";
    // Starts in the folder that holds the medium: /media/disc opens /media.
    request.initialFolder = QFileInfo(mediumFolder_).absolutePath();
    QString folder;
    if (!SelectFolder(this, &request, folder)) return;
    // The report never changes the medium it describes.
    if (!mediumFolder_.isEmpty() && IsInsideFolder(folder, mediumFolder_)) {
        status_->setText("納品媒体フォルダの中には保存できません。");
        return;
    }
    const QString path = FreeReportPath(folder);
    QSaveFile file(path);
    const QByteArray csv = CsvReport(report_);
    // QSaveFile writes to a temporary file and puts it in place on commit. A failed open or a
    // short write skips the commit, so no partial report appears under the final name. Without the
    // Text flag, the CRLF line ends are written unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        status_->setText("CSVファイルを保存できませんでした: " + file.errorString());
        return;
    }
    // Set only after a successful commit; a failed or cancelled save leaves the earlier path.
    savedPath_ = path;
    status_->setText("保存しました: " + path);
}

}  // namespace orvo
