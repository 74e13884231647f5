// Display width and cutting of terminal text.
#include <gtest/gtest.h>

#include "DisplayWidth.h"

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
        // Unicode data beyond the CJK blocks.
        {"क्षि", 2},                       // Devanagari: the virama and the vowel sign add nothing
        {"\xF0\x9F\x98\x80", 2},          // U+1F600 emoji: wide
        {"\xF0\x9F\x9F\xA0", 2},          // U+1F7E0 orange circle: wide
        {"\xF0\x9F\x8C\xA1", 1},          // U+1F321 thermometer: text presentation, narrow
        {"\xE3\x89\x88", 1},              // U+3248 circled 10 on black square: ambiguous
        {"\xE2\x80\x8B\xEF\xBB\xBF", 0},  // zero width space, byte order mark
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

}  // namespace
}  // namespace orvo
