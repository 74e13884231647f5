// The character encoding of a management file as far as text replacement needs it: where
// characters start, and how lines are stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo {

enum class TextEncoding {
    Utf8,      // also a file without an encoding declaration
    ShiftJis,  // every Shift_JIS spelling, CP932 and Windows-31J
    EucJp,
    SingleByte,  // US-ASCII, ISO-8859-*, windows-125*
    Utf16LE,
    Utf16BE,
    Unsupported,  // UTF-32, EBCDIC, or an encoding whose character boundaries are not known here
};

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Unsupported;
    bool byteOrderMark = false;  // UTF-16 only: the file starts with a byte-order mark
    std::string converterName;   // the name iconv knows the encoding by; empty if Unsupported
};

// Looks at the file's first bytes: a UTF-16 or UTF-32 byte-order mark or the "<?xml" of such
// a file or of an EBCDIC one, otherwise the encoding="..." of the XML declaration on the first line
// (names compared ignoring ASCII case).
DetectedEncoding DetectTextEncoding(std::string_view bytes);

// The byte length of the character whose first byte is `lead`, in one of the byte-oriented
// encodings (Utf8, ShiftJis, EucJp, SingleByte). UTF-8 counts every byte as a start: a UTF-8
// search text never begins with a continuation byte, so it cannot match inside a character.
std::size_t CharacterLength(TextEncoding encoding, unsigned char lead);

// Converts UTF-8 text to the encoding iconv knows as `converterName`. False (out empty) for
// invalid UTF-8, a character the encoding cannot hold, or an unknown encoding.
bool EncodeUtf8Text(std::string_view text, const std::string& converterName, std::string& out);

}  // namespace orvo
