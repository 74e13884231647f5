// The aligned table of the human-readable output.
#include <gtest/gtest.h>

#include <sstream>

#include "DisplayWidth.h"
#include "TextTable.h"

namespace orvo {
namespace {

// Display column at which `needle` starts in `line`.
int ColumnOf(const std::string& line, const std::string& needle) {
    std::size_t pos = line.find(needle);
    EXPECT_NE(pos, std::string::npos) << needle << " in " << line;
    return DisplayWidth(line.substr(0, pos));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TextTableTest, AlignsColumnsByDisplayWidth) {
    CTextTable table({{"行", CellFit::Keep}, {"副題", CellFit::Keep}, {"X", CellFit::Keep}}, "  ");
    table.AddRow({"1", "①測量標～", "end1"});
    table.AddRow({"12", "abc", "end2"});
    table.AddRow({"3", "ｱｲｳｴｵｶｷｸｹｺ", "end3"});
    auto lines = Lines(table.Render());
    ASSERT_EQ(lines.size(), 4u);
    int column = ColumnOf(lines[0], "X");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ColumnOf(lines[i], "end" + std::to_string(i)), column) << lines[i];
        EXPECT_EQ(lines[i].substr(0, 2), "  ");
    }
    for (const auto& line : lines) EXPECT_NE(line.back(), ' ');
}

TEST(TextTableTest, NarrowsCuttableColumnsToFit) {
    CTextTable table(
        {{"No", CellFit::Keep}, {"副題", CellFit::CutEnd, 6}, {"パス", CellFit::CutStart, 10}});
    table.AddRow({"10", "非常に長い成果ファイル名副題です",
                  "/media/disk/SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF"});
    for (const auto& line : Lines(table.Render(40))) EXPECT_LE(DisplayWidth(line), 40) << line;
    auto row = Lines(table.Render(40))[1];
    EXPECT_NE(row.find("10"), std::string::npos);
    EXPECT_NE(row.find("TF1H1001.PDF"), std::string::npos) << row;  // path keeps its end
    // No room to give: columns stop at their minimum and the line stays longer.
    auto tight = Lines(table.Render(5))[1];
    EXPECT_GT(DisplayWidth(tight), 5);
    EXPECT_NE(table.Render(0).find("/media/disk/SURVEY/"), std::string::npos);
}

// A line feed in a cell must not start a line of its own, nor an escape sequence act.
TEST(TextTableTest, ShowsControlsInCellsAsEscapes) {
    CTextTable table({{"副題", CellFit::Keep}, {"X", CellFit::Keep}});
    table.AddRow({"偽\n  2  対象", "end1"});
    table.AddRow({"\x1b[2J\xE2\x80\xAE", "end2"});
    auto lines = Lines(table.Render());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "偽\\x0a  2  対象  end1");
    EXPECT_EQ(lines[2], "\\x1b[2J\\u202e    end2");
}

}  // namespace
}  // namespace orvo
