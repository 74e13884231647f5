#include "TerminalText.h"

#include <utf8proc.h>

#include <cstdint>

namespace orvo {
namespace {

void AppendEscape(std::string& out, char kind, std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    out += kind;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// A format or separator character that reorders the text around it or breaks its line.
bool MovesText(utf8proc_int32_t c) {
    const utf8proc_property_t* p = utf8proc_get_property(c);
    if (p->category == UTF8PROC_CATEGORY_ZL || p->category == UTF8PROC_CATEGORY_ZP) return true;
    if (p->category != UTF8PROC_CATEGORY_CF) return false;
    switch (p->bidi_class) {
        case UTF8PROC_BIDI_CLASS_LRE:
        case UTF8PROC_BIDI_CLASS_LRO:
        case UTF8PROC_BIDI_CLASS_RLE:
        case UTF8PROC_BIDI_CLASS_RLO:
        case UTF8PROC_BIDI_CLASS_PDF:
        case UTF8PROC_BIDI_CLASS_LRI:
        case UTF8PROC_BIDI_CLASS_RLI:
        case UTF8PROC_BIDI_CLASS_FSI:
        case UTF8PROC_BIDI_CLASS_PDI:
            return true;
        default:
            // The implicit marks have the class of a strong letter (L, R, AL), so they are
            // named: LRM, RLM and the Arabic letter mark.
            return c == 0x200E || c == 0x200F || c == 0x061C;
    }
}

}  // namespace

std::string TerminalText(std::string_view utf8, LineFeeds lineFeeds) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    const std::size_t size = utf8.size();
    std::string out;
    out.reserve(size);
    std::size_t pos = 0;
    while (pos < size) {
        // Printable ASCII, most of every name and path, is copied a run at a time.
        std::size_t end = pos;
        while (end < size && bytes[end] >= 0x20 && bytes[end] < 0x7F) ++end;
        out.append(utf8, pos, end - pos);
        pos = end;
        if (pos == size) break;

        const utf8proc_uint8_t lead = bytes[pos];
        if (lead < 0x80) {
            if (lead == '\n' && lineFeeds == LineFeeds::Keep)
                out += '\n';
            else
                AppendEscape(out, 'x', lead, 2);
            ++pos;
            continue;
        }
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n =
            utf8proc_iterate(bytes + pos, static_cast<utf8proc_ssize_t>(size - pos), &c);
        if (n <= 0) {  // not UTF-8: this byte alone, then on from the next
            AppendEscape(out, 'x', lead, 2);
            ++pos;
            continue;
        }
        if (utf8proc_category(c) == UTF8PROC_CATEGORY_CC)  // C1: U+0080..U+009F
            AppendEscape(out, 'x', static_cast<std::uint32_t>(c), 2);
        else if (MovesText(c))  // all in the Basic Multilingual Plane
            AppendEscape(out, 'u', static_cast<std::uint32_t>(c), 4);
        else
            out.append(utf8, pos, static_cast<std::size_t>(n));
        pos += static_cast<std::size_t>(n);
    }
    return out;
}

}  // namespace orvo
