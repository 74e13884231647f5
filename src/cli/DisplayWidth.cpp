#include "DisplayWidth.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvo {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x202A, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x3099, 0x309A},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian Wide (W) and Fullwidth (F).
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
    const Range* end = ranges + N;
    const Range* it =
        std::upper_bound(ranges, end, c, [](char32_t v, const Range& r) { return v < r.first; });
    return it != ranges && c <= (it - 1)->last;
}

// One character (or one stray byte) of UTF-8 text.
struct Glyph {
    std::size_t size;  // bytes
    int width;         // columns
};

Glyph NextGlyph(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) return {1, lead < 0x20 || lead == 0x7F ? 0 : 1};
    std::size_t size = (lead >> 5) == 0x6    ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    if (size == 0 || pos + size > s.size()) return {1, 1};
    char32_t c = size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return {1, 1};
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return {size, 0};
    if (c < kZeroWidth[0].first) return {size, 1};  // Latin text: no table look-up
    if (InRanges(kZeroWidth, c)) return {size, 0};
    return {size, InRanges(kWide, c) ? 2 : 1};
}

bool IsControl(std::string_view s, std::size_t pos, std::size_t size) {
    unsigned char lead = static_cast<unsigned char>(s[pos]);
    if (size == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080..U+009F: C2 80..C2 9F.
    return size == 2 && lead == 0xC2 && static_cast<unsigned char>(s[pos + 1]) < 0xA0;
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
    std::size_t pos = 0;
    // Printable ASCII, the bulk of names and paths, one column a byte.
    while (pos < utf8.size() && utf8[pos] >= 0x20 && utf8[pos] < 0x7F) ++pos;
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
    int room = width - static_cast<int>(mark.size());
    std::size_t bytes = 0;
    int used = 0;
    if (!keepEnd) {
        for (const Glyph& g : glyphs) {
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

std::string SanitizeForTerminal(std::string_view utf8) {
    // Control characters are the bytes below 0x20, 0x7F and C2 80..C2 9F: text without those
    // bytes (and without C2) needs no change.
    const bool clean = std::none_of(utf8.begin(), utf8.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b < 0x20 || b == 0x7F || b == 0xC2;
    });
    if (clean) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t size = NextGlyph(utf8, pos).size;
        if (IsControl(utf8, pos, size))
            out += '?';
        else
            out.append(utf8.substr(pos, size));
        pos += size;
    }
    return out;
}

}  // namespace orvo
