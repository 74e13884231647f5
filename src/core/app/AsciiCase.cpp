/*
 * Compares and folds text by ASCII letters only; the equality and prefix tests both rest on
 * CompareIgnoreAsciiCase.
 */
#include "app/AsciiCase.h"

#include <algorithm>

namespace orvo {

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    // Texts of different length cannot be equal, so the size test saves the byte loop.
    return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
    return prefix.size() <= text.size() &&
           EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

int CompareIgnoreAsciiCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Where char is signed, UTF-8 bytes would be negative and sort before ASCII; as unsigned
        // they sort after it.
        const auto x = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace orvo
