/*
 * Finds the characters of a UTF-8 text that lie outside JIS X 0208 by converting each one to CP932
 * and looking at the bytes that come out. The collector decodes the text, asks for a verdict on
 * every non-ASCII character and keeps each outside character once. Verdicts stay in a table owned
 * by the object, so one object serves many texts cheaply.
 */
#include "core/operations/JisText.h"

#include "core/xml/Cp932Codec.h"

namespace orvo {
namespace {

// The UTF-8 sequence starting at `at`: its code point and length (1 for a stray byte).
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A stray continuation byte or a sequence cut off by the end of the text counts as one byte,
    // so the caller's walk still advances.
    if (lead < 0x80 || lead < 0xC0 || at + length > text.size()) {
        length = 1;
        return lead;
    }
    char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

bool OutsideByCp932(std::string_view utf8) {
    unsigned char out[8];
    int outLength = sizeof out;
    int inLength = static_cast<int>(utf8.size());
    if (Utf8ToCp932(out, &outLength, reinterpret_cast<const unsigned char*>(utf8.data()),
                    &inLength) != 0)
        return true;                  // not in CP932 at all
    if (outLength != 2) return true;  // a non-ASCII character as one byte (¥ as 5C, katakana)
    const unsigned char lead = out[0];
    // Row 13 (NEC specials), NEC-selected IBM extensions, user-defined area, IBM extensions.
    return lead == 0x87 || lead == 0xED || lead == 0xEE || lead >= 0xF0;
}

}  // namespace

CJisX0208Check::CJisX0208Check() : known_(0x10000, 0) {}

bool CJisX0208Check::IsOutside(char32_t cp) {
    if (cp < 0x80) return false;
    // Settled before the table is touched, which keeps the index below its 0x10000 entries.
    if (cp > 0xFFFF) return true;
    std::uint8_t& known = known_[cp];
    // First sight of this code point: U+2460 becomes E2 91 A0, converts to 87 40 and is stored as
    // 2.
    if (known == 0) {
        char utf8[3];
        std::size_t n = 0;
        if (cp < 0x800) {
            utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
        } else {
            utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
            utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        known = OutsideByCp932(std::string_view(utf8, n)) ? 2 : 1;
    }
    return known == 2;
}

void CJisX0208Check::CollectOutside(std::string_view utf8, CharacterSet& out) {
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        const char32_t cp = Decode(utf8, at, length);
        if (IsOutside(cp) && out.in.insert(cp).second) out.text.append(utf8.substr(at, length));
        at += length;
    }
}

}  // namespace orvo
