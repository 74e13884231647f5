/*
 * Collects rows of cells and lays them out in columns padded by display width, not bytes. AddRow
 * escapes cells as it stores them, so Render measures the same text it prints. Render measures
 * first, then shrinks columns if a limit is given, then emits the lines; it changes no member, so
 * it can be called again with another limit.
 */
#include "TextTable.h"

#include <algorithm>

#include "DisplayWidth.h"
#include "TerminalText.h"

namespace orvo {
namespace {

constexpr int kGap = 2;

}  // namespace

CTextTable::CTextTable(std::vector<TableColumn> columns, std::string indent)
    : columns_(std::move(columns)), indent_(std::move(indent)) {}

void CTextTable::AddRow(std::vector<std::string> cells) {
    // Makes every row as long as columns_, which Render relies on when it indexes cells by column.
    cells.resize(columns_.size());
    for (std::string& cell : cells) cell = TerminalText(cell, LineFeeds::Escape);
    rows_.push_back(std::move(cells));
}

std::string CTextTable::Render(int maxWidth) const {
    const std::size_t n = columns_.size();
    if (n == 0) return {};
    bool withHeader = std::any_of(columns_.begin(), columns_.end(),
                                  [](const TableColumn& c) { return !c.header.empty(); });
    std::vector<std::string> headers;
    if (withHeader)
        for (const TableColumn& c : columns_) headers.push_back(c.header);

    // The width of every cell, measured once.
    auto measure = [n](const std::vector<std::string>& cells) {
        std::vector<int> w(n);
        for (std::size_t i = 0; i < n; ++i) w[i] = DisplayWidth(cells[i]);
        return w;
    };
    const std::vector<int> headerWidths = withHeader ? measure(headers) : std::vector<int>(n, 0);
    std::vector<std::vector<int>> cellWidths;
    cellWidths.reserve(rows_.size());
    for (const auto& row : rows_) cellWidths.push_back(measure(row));
    std::vector<int> widths = headerWidths;
    for (const auto& row : cellWidths)
        for (std::size_t i = 0; i < n; ++i) widths[i] = std::max(widths[i], row[i]);

    if (maxWidth > 0) {
        int total = DisplayWidth(indent_) + kGap * static_cast<int>(n - 1);
        for (int w : widths) total += w;
        while (total > maxWidth) {
            int widest = -1;
            for (std::size_t i = 0; i < n; ++i) {
                const TableColumn& c = columns_[i];
                if (c.fit == CellFit::Keep || widths[i] <= c.minWidth) continue;
                // Each turn takes one column from the widest cuttable one, the leftmost on a tie.
                // Widths 30 and 20 that are 16 too wide first level at 20 and 20, then end at 17
                // and 17, if their minimums allow.
                if (widest < 0 || widths[i] > widths[static_cast<std::size_t>(widest)])
                    widest = static_cast<int>(i);
            }
            // Nothing is left to cut, so the lines stay wider than maxWidth.
            if (widest < 0) break;
            --widths[static_cast<std::size_t>(widest)];
            --total;
        }
    }

    std::string out;
    std::string line;
    auto emit = [&](const std::vector<std::string>& cells, const std::vector<int>& cellWidth) {
        line = indent_;
        for (std::size_t i = 0; i < n; ++i) {
            int width = cellWidth[i];
            if (width <= widths[i]) {
                line += cells[i];
            } else {
                const std::string cut =
                    FitToWidth(cells[i], widths[i], columns_[i].fit == CellFit::CutStart);
                line += cut;
                // Padding is counted from the real width of the cut text, which may differ from
                // the column's.
                width = DisplayWidth(cut);
            }
            if (i + 1 < n) line.append(static_cast<std::size_t>(widths[i] - width + kGap), ' ');
        }
        // On a line of blanks only, the search gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };
    if (withHeader) emit(headers, headerWidths);
    for (std::size_t r = 0; r < rows_.size(); ++r) emit(rows_[r], cellWidths[r]);
    return out;
}

}  // namespace orvo
