#include "TextTable.h"

#include <algorithm>

#include "DisplayWidth.h"

namespace orvo {
namespace {

constexpr int kGap = 2;

}  // namespace

CTextTable::CTextTable(std::vector<TableColumn> columns, std::string indent)
    : columns_(std::move(columns)), indent_(std::move(indent)) {}

void CTextTable::AddRow(std::vector<std::string> cells) {
    cells.resize(columns_.size());
    for (std::string& cell : cells) cell = SanitizeForTerminal(cell);
    rows_.push_back(std::move(cells));
}

std::string CTextTable::Render(int maxWidth) const {
    const std::size_t n = columns_.size();
    if (n == 0) return {};
    bool withHeader = std::any_of(columns_.begin(), columns_.end(),
                                  [](const TableColumn& c) { return !c.header.empty(); });
    std::vector<int> widths(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (withHeader) widths[i] = DisplayWidth(columns_[i].header);
        for (const auto& row : rows_) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }

    if (maxWidth > 0) {
        int total = DisplayWidth(indent_) + kGap * static_cast<int>(n - 1);
        for (int w : widths) total += w;
        while (total > maxWidth) {
            int widest = -1;
            for (std::size_t i = 0; i < n; ++i) {
                const TableColumn& c = columns_[i];
                if (c.fit == CellFit::Keep || widths[i] <= c.minWidth) continue;
                if (widest < 0 || widths[i] > widths[static_cast<std::size_t>(widest)])
                    widest = static_cast<int>(i);
            }
            if (widest < 0) break;
            --widths[static_cast<std::size_t>(widest)];
            --total;
        }
    }

    std::string out;
    auto emit = [&](const std::vector<std::string>& cells) {
        std::string line = indent_;
        for (std::size_t i = 0; i < n; ++i) {
            std::string cell =
                FitToWidth(cells[i], widths[i], columns_[i].fit == CellFit::CutStart);
            line += cell;
            if (i + 1 < n)
                line.append(static_cast<std::size_t>(widths[i] - DisplayWidth(cell) + kGap), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };
    if (withHeader) {
        std::vector<std::string> headers;
        for (const TableColumn& c : columns_) headers.push_back(c.header);
        emit(headers);
    }
    for (const auto& row : rows_) emit(row);
    return out;
}

}  // namespace orvo
