// The built-in DTD image as the program stores it: UTF-16 little-endian text with a
// byte-order mark and CRLF line ends. Used by the build step that compiles the image into
// orvo_core, and by its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::tools {

namespace detail {

inline void PutUnit(std::string& out, std::uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

inline void PutCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x10000) return PutUnit(out, cp);
    cp -= 0x10000;
    PutUnit(out, 0xD800 | (cp >> 10));
    PutUnit(out, 0xDC00 | (cp & 0x3FF));
}

// Decodes one UTF-8 sequence at `i`; false for a malformed, overlong or surrogate sequence.
inline bool NextCodePoint(std::string_view text, std::size_t& i, std::uint32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t min;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
    return true;
}

// True when every LF unit of the UTF-16LE text after the mark follows a CR unit.
inline bool HasCrlfLineEnds(std::string_view utf16) {
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2) {
        if (utf16[i] == '\n' && utf16[i + 1] == '\0' &&
            (i < 4 || utf16[i - 2] != '\r' || utf16[i - 1] != '\0'))
            return false;
    }
    return true;
}

}  // namespace detail

// Turns the DTD source into the stored image. A source that already is the image (starts
// with FF FE, even length, CRLF line ends) is kept byte for byte; any other source must be
// UTF-8 text (a UTF-8 byte-order mark is dropped), whose line ends (LF, CRLF or CR) become
// CRLF. Returns false with `error` set for an empty source, UTF-16 that is not in the
// stored form, another byte-order mark, or invalid UTF-8.
inline bool MakeDtdImage(std::string_view source, std::string& image, std::string& error) {
    image.clear();
    if (source.empty()) return error = "the DTD source is empty", false;
    if (source.substr(0, 2) == "\xFF\xFE") {
        if (source.size() % 2 != 0) return error = "odd length of UTF-16 text", false;
        if (!detail::HasCrlfLineEnds(source)) return error = "UTF-16 text without CRLF", false;
        image.assign(source);
        return true;
    }
    if (source.substr(0, 2) == "\xFE\xFF" ||
        source.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4))
        return error = "only UTF-16 little-endian is stored as it is", false;
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);

    image = "\xFF\xFE";
    for (std::size_t i = 0; i < source.size();) {
        std::uint32_t cp = 0;
        if (!detail::NextCodePoint(source, i, cp)) {
            image.clear();
            error = "invalid UTF-8 at byte " + std::to_string(i);
            return false;
        }
        if (cp == '\r' || cp == '\n') {
            if (cp == '\r' && i < source.size() && source[i] == '\n') ++i;
            detail::PutUnit(image, '\r');
            detail::PutUnit(image, '\n');
        } else {
            detail::PutCodePoint(image, cp);
        }
    }
    return true;
}

}  // namespace orvo::tools
