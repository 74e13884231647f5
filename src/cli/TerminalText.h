// Text for a person at a terminal. File names, subtitles and area names come from a medium and
// may hold characters a terminal acts on instead of showing: ESC and CSI start control
// sequences, a carriage return rewrites the line, a bidirectional override reorders it. Every
// such character is written as a visible escape, so what the terminal shows is what the
// medium holds.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

enum class LineFeeds {
    Keep,    // text of several lines (a message): its line feeds are line ends
    Escape,  // one field of a line (a table cell, a path): a line feed is shown as "\x0a"
};

// `utf8` as the terminal may show it:
//   C0 controls, DEL and C1 controls (U+0080..U+009F)            "\x1b", "\x7f", "\x9b"
//   bidirectional embeddings, overrides, isolates and the marks
//   U+200E, U+200F, U+061C; the line and paragraph separators   "\u202e", "\u2028"
//   a byte that is not part of valid UTF-8                       "\xff"
// Everything else, a backslash included, stays as it is.
std::string TerminalText(std::string_view utf8, LineFeeds lineFeeds = LineFeeds::Keep);

}  // namespace orvo
