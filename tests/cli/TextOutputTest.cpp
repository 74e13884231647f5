// Display width, cutting and the aligned table of the human-readable output.
#include <gtest/gtest.h>

#include <sstream>

#include "DisplayWidth.h"
#include "TextTable.h"

namespace orvo {
namespace {

TEST(DisplayWidthTest, CountsColumnsNotBytes) {
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0},
        {"TF1H1001.PDF", 12},
        {"測量標の設置状況写真", 20},
        {"ｿｸﾘｮｳ", 5},             // halfwidth katakana
        {"～（）", 6},            // fullwidth forms
        {"①", 1},                 // ambiguous width: narrow
        {"㈱", 2},                // enclosed CJK: wide
        {"か\xE3\x82\x99", 2},    // combining voiced mark adds nothing
        {"\xF0\xA0\x80\x8B", 2},  // CJK extension B
        {"a\xFF"
         "b",
         3},              // a stray byte counts one
        {"\xE6\xB8", 2},  // a cut multibyte character: one per byte
        {"a\tb", 2},      // control characters take no column
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

TEST(DisplayWidthTest, FitsWithoutSplittingCharacters) {
    EXPECT_EQ(FitToWidth("測量標の設置状況写真", 20, false), "測量標の設置状況写真");
    EXPECT_EQ(FitToWidth("測量標の設置状況写真", 9, false), "測量標...");
    EXPECT_EQ(FitToWidth("測量標の設置状況写真", 8, false), "測量...");  // no half of 標
    EXPECT_EQ(FitToWidth("/media/SURVEY/写真.pdf", 11, true), "...写真.pdf");
    EXPECT_EQ(FitToWidth("abcdef", 3, false), "abc");
    EXPECT_EQ(FitToWidth("測量", 1, false), "");
    for (int width = 0; width < 24; ++width) {
        std::string fit = FitToWidth("①測量標～TF1H1001.PDF", width, width % 2 == 0);
        EXPECT_LE(DisplayWidth(fit), width);
    }
}

TEST(DisplayWidthTest, ReplacesControlCharacters) {
    EXPECT_EQ(SanitizeForTerminal("a\x1b[2Jb\nc\x7f\xC2\x9B写"), "a?[2Jb?c??写");
}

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

}  // namespace
}  // namespace orvo
