// Display width of UTF-8 text in a terminal: East Asian wide and fullwidth characters take
// two columns, combining marks none, everything else one. Bytes that are not valid UTF-8
// count one column each.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

int DisplayWidth(std::string_view utf8);

// The text cut to at most `width` columns, never splitting a character. When it has to cut,
// "..." marks the cut: at the end, or at the start when `keepEnd` (for paths, whose file
// name is at the end). A width under 4 cuts without the mark.
std::string FitToWidth(std::string_view utf8, int width, bool keepEnd);

// The text with control characters (C0, DEL, C1) replaced by "?", so that names read from a
// medium cannot move the cursor or change the terminal.
std::string SanitizeForTerminal(std::string_view utf8);

}  // namespace orvo
