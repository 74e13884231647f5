/*
 * Folds and compares text byte by byte, changing only ASCII letters, so a string's length stays
 * the same. The equality and prefix tests both rest on CompareIgnoreAsciiCase.
 */
#include "core/base/AsciiCase.h"

namespace orvo {

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToUpperAscii(c);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    // Different lengths settle the answer without looking at the text.
    return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
    return prefix.size() <= text.size() &&
           EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

int CompareIgnoreAsciiCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up sort after ASCII even where char is signed.
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one text is the start of the other, the shorter sorts first: "ab" against "ABC" gives
    // -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace orvo
