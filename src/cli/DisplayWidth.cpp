/*
 * Measures UTF-8 text in terminal columns and cuts it to a given number of them. Measuring and
 * cutting both step through the text with NextGlyph, so they agree on where characters end and how
 * wide they are.
 */
#include "DisplayWidth.h"

#include <utf8proc.h>

#include <vector>

namespace orvo {
namespace {

// One character (or one stray byte) of UTF-8 text.
struct Glyph {
    std::size_t size;  // bytes
    int width;         // columns
};

Glyph NextGlyph(std::string_view s, std::size_t pos) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data()) + pos;
    if (bytes[0] < 0x80) return {1, bytes[0] < 0x20 || bytes[0] == 0x7F ? 0 : 1};
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(s.size() - pos), &c);
    // A malformed or cut-off sequence uses up a single byte, so the callers' loops still advance.
    if (n <= 0) return {1, 1};
    return {static_cast<std::size_t>(n), utf8proc_charwidth(c)};
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
    std::size_t pos = 0;
    // Printable ASCII, the bulk of names and paths, one column a byte.
    while (pos < utf8.size() && utf8[pos] >= 0x20 && utf8[pos] < 0x7F) ++pos;
    // Bytes from 0x80 up end the loop above whether char is signed or not.
    int width = static_cast<int>(pos);
    while (pos < utf8.size()) {
        Glyph g = NextGlyph(utf8, pos);
        width += g.width;
        pos += g.size;
    }
    return width;
}

std::string FitToWidth(std::string_view utf8, int width, bool keepEnd) {
    if (DisplayWidth(utf8) <= width) return std::string(utf8);
    if (width <= 0) return {};
    std::vector<Glyph> glyphs;
    for (std::size_t pos = 0; pos < utf8.size(); pos += glyphs.back().size)
        glyphs.push_back(NextGlyph(utf8, pos));
    const std::string_view mark = width >= 4 ? "..." : "";
    // Cutting "abcdefghij" to 8 leaves room for 5, giving "abcde..." or "...fghij". Of two-column
    // characters only two fit, and the result is 7 columns wide.
    int room = width - static_cast<int>(mark.size());
    std::size_t bytes = 0;
    int used = 0;
    if (!keepEnd) {
        for (const Glyph& g : glyphs) {
            // A combining mark has width 0 and still passes when the room is used up, so it stays
            // with its base character.
            if (used + g.width > room) break;
            used += g.width;
            bytes += g.size;
        }
        return std::string(utf8.substr(0, bytes)) + std::string(mark);
    }
    for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) {
        if (used + it->width > room) break;
        used += it->width;
        bytes += it->size;
    }
    return std::string(mark) + std::string(utf8.substr(utf8.size() - bytes));
}

}  // namespace orvo
