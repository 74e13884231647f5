// Comparisons that ignore letter case the way media names need it: ASCII letters are folded,
// every other byte (UTF-8 text) compares exactly.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

// 'A'..'Z' become 'a'..'z'; all other bytes are returned unchanged.
constexpr char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A copy of `text` with ASCII letters in lower case.
std::string ToLowerAscii(std::string_view text);

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, ASCII letters folded.
bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);

// <0, 0 or >0 as `a` sorts before, with or after `b`: bytes compared as unsigned after
// folding ASCII letters to lower case; a proper prefix sorts first.
int CompareIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace orvo
