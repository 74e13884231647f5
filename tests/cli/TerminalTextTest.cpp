// Text from a medium as the terminal shows it: controls, direction changes and stray bytes as
// visible escapes, everything else as it is.
#include <gtest/gtest.h>

#include <string_view>

#include "TerminalText.h"

namespace orvo {
namespace {

using namespace std::string_view_literals;

TEST(TerminalTextTest, ShowsControlsDirectionChangesAndStrayBytesAsEscapes) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        // Kept as typed.
        {"TF2H1001.PDF", "TF2H1001.PDF"},
        {"①測量標～㈱ ｿｸﾘｮｳ", "①測量標～㈱ ｿｸﾘｮｳ"},
        {"C:\\写真\\x1b.pdf", "C:\\写真\\x1b.pdf"},  // a backslash is not an escape
        {"一行目\n二行目", "一行目\n二行目"},        // a message's line ends
        {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},    // U+00A0, U+00A9: past the C1 block
        {"a\xE2\x80\x8D"
         "b\xE2\x81\xA0",
         "a\xE2\x80\x8D"
         "b\xE2\x81\xA0"},  // ZWJ, word joiner
        // C0 controls and DEL.
        {"\x1b[2J消去", "\\x1b[2J消去"},
        {"偽の名前\r本当の名前", "偽の名前\\x0d本当の名前"},
        {"a\r\nb", "a\\x0d\nb"},
        {"a\tb\x07", "a\\x09b\\x07"},
        {"a\0b"sv, "a\\x00b"},
        {"\x7f", "\\x7f"},
        // C1 controls: CSI, NEL, the last one.
        {"\xC2\x9B"
         "31m赤",
         "\\x9b31m赤"},
        {"\xC2\x85\xC2\x9F", "\\x85\\x9f"},
        // Embeddings, overrides, isolates, marks, line and paragraph separators.
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE",
         "\\u202a\\u202b\\u202c\\u202d\\u202e"},
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200e\\u200f\\u061c"},
        {"写真\xE2\x80\xAE"
         "fdp.exe",
         "写真\\u202efdp.exe"},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
        // Not UTF-8: each byte on its own, the text after it intact.
        {"a\xFF"
         "b",
         "a\\xffb"},
        {"\xE6\xB8"
         "a",
         "\\xe6\\xb8a"},                                     // a cut character
        {"\xE6測", "\\xe6測"},                               // a cut character before a whole one
        {"\x80\xBF", "\\x80\\xbf"},                          // continuation bytes alone
        {"\xC0\xAF", "\\xc0\\xaf"},                          // overlong "/"
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                 // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},        // past U+10FFFF
        {"\x83\x65\x83\x58\x83\x67", "\\x83e\\x83X\\x83g"},  // Shift_JIS テスト
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        const std::string shown = TerminalText(c.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(TerminalText(shown), shown);  // shown twice, shown the same
    }
}

TEST(TerminalTextTest, OneFieldShowsItsLineFeedsToo) {
    EXPECT_EQ(TerminalText("副題\n  2   対象", LineFeeds::Escape), "副題\\x0a  2   対象");
    EXPECT_EQ(TerminalText("a\r\n\xC2\x9B", LineFeeds::Escape), "a\\x0d\\x0a\\x9b");
    EXPECT_EQ(TerminalText("一行目\n二行目", LineFeeds::Keep), "一行目\n二行目");
}

}  // namespace
}  // namespace orvo
