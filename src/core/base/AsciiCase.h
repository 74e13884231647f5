// Comparisons that ignore the case of ASCII letters only. Text is UTF-8; bytes outside
// A-Z/a-z compare exactly, so Japanese text and full-width letters are never folded.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

inline char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
inline char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);
// <0, 0 or >0 as a sorts before, equal to or after b (bytes compared as unsigned).
int CompareIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace orvo
