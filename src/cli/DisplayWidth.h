// Display width of UTF-8 text in a terminal, from the Unicode data of utf8proc: East Asian
// wide and fullwidth characters take two columns, combining marks and controls none,
// everything else (East Asian ambiguous too) one. Bytes that are not valid UTF-8 count one
// column each.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

int DisplayWidth(std::string_view utf8);

// The text cut to at most `width` columns, never splitting a character. When it has to cut,
// "..." marks the cut: at the end, or at the start when `keepEnd` (for paths, whose file
// name is at the end). A width under 4 cuts without the mark.
std::string FitToWidth(std::string_view utf8, int width, bool keepEnd);

}  // namespace orvo
