// CProfileData: the main dialog's remembered folders and list column widths (section
// "Study" of the profile).
#pragma once

#include <QString>
#include <vector>

class QHeaderView;

namespace orvo {

// Column widths as stored: each width as a decimal number followed by a comma, column 0
// first ("120,80,120,250,200,").
QString FormatColumnWidths(const std::vector<int>& widths);

// Parses a stored width text. Each comma-separated segment gives one column: leading blanks
// and a sign are accepted, a segment without digits gives 0; only the low 16 bits of a
// width are kept, and a negative width becomes 0. A text without a trailing comma still
// yields its last segment ("100" is one column of 100); an empty text yields none.
std::vector<int> ParseColumnWidths(const QString& text);

class CProfileData {
public:
    virtual ~CProfileData() = default;

    QString GetFolderPath() const;
    QString GetSelectFilePath() const;
    void SetFolderPath(const QString& path);
    void SetSelectFilePath(const QString& path);

    // Applies the stored widths to the columns of a list's header; widths for columns that
    // do not exist are ignored. Nothing happens for a null or hidden header.
    void LoadListColumnWidth(QHeaderView* header) const;
    // Stores the current widths of every column (also when there are none). Nothing is
    // written for a null or hidden header.
    void SaveListColumnWidth(const QHeaderView* header);
};

}  // namespace orvo
