// A plain-text table with columns aligned by display width (see DisplayWidth.h), for output
// on a terminal. Cells are shown as TerminalText gives them, a line feed in a cell included.
#pragma once

#include <string>
#include <vector>

namespace orvo {

enum class CellFit {
    Keep,     // never cut
    CutEnd,   // cut at the end when the table is too wide
    CutStart  // cut at the start (paths: the file name stays visible)
};

struct TableColumn {
    std::string header;  // empty headers: no header line
    CellFit fit = CellFit::Keep;
    int minWidth = 8;  // a cut column keeps at least this many columns
};

class CTextTable {
public:
    explicit CTextTable(std::vector<TableColumn> columns, std::string indent = {});

    // Missing cells are empty; extra cells are ignored.
    void AddRow(std::vector<std::string> cells);
    bool empty() const { return rows_.empty(); }

    // The table, one line per row ending in "\n", columns two spaces apart and no trailing
    // blanks. With `maxWidth` > 0 the cuttable columns, widest first, are narrowed until the
    // lines fit or they reach their minimum width.
    std::string Render(int maxWidth = 0) const;

private:
    std::vector<TableColumn> columns_;
    std::string indent_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace orvo
