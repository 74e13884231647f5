/*
 * Finds out how a file's text is encoded and turns UTF-8 text into that encoding, so that a search
 * can compare the file's own bytes. DetectTextEncoding judges by the first bytes, then by the
 * declared name, which FromName maps to a TextEncoding and a name for iconv. EncodeUtf8Text takes
 * that name and CharacterLength the encoding, so both must come from the same detection result.
 */
#include "core/operations/TextFileEncoding.h"

#include <iconv.h>

#include <array>

#include "core/base/AsciiCase.h"

namespace orvo {
namespace {

bool StartsWithBytes(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

constexpr std::array kShiftJisNames = {
    "Shift_JIS", "Shift-JIS", "SJIS",        "MS_Kanji", "MS-Kanji",   "csShiftJIS",
    "x-sjis",    "CP932",     "Windows-31J", "MS932",    "x-ms-cp932", "IBM-943",
};
constexpr std::array kEucJpNames = {"EUC-JP", "EUCJP", "x-euc-jp", "csEUCPkdFmtJapanese"};
constexpr std::array kUtf8Names = {"UTF-8", "UTF8"};
constexpr std::array kAsciiNames = {"US-ASCII", "ASCII", "latin1", "ISO_8859-1"};

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<const char*, N>& names) {
    for (const char* candidate : names) {
        if (EqualsIgnoreAsciiCase(name, candidate)) return true;
    }
    return false;
}

bool HasAsciiPrefix(std::string_view name, std::string_view prefix) {
    // Something must follow the prefix: "ISO-8859-1" passes, a bare "ISO-8859-" does not.
    return name.size() > prefix.size() &&
           EqualsIgnoreAsciiCase(name.substr(0, prefix.size()), prefix);
}

DetectedEncoding FromName(std::string_view name) {
    if (IsOneOf(name, kUtf8Names)) return {TextEncoding::Utf8, false, "UTF-8"};
    // Files that say Shift_JIS hold Windows-31J characters.
    if (IsOneOf(name, kShiftJisNames)) return {TextEncoding::ShiftJis, false, "CP932"};
    if (IsOneOf(name, kEucJpNames)) return {TextEncoding::EucJp, false, "EUC-JP"};
    // The declared name is kept as written, so one iconv does not know, such as "ISO-8859-99",
    // passes here and fails only in EncodeUtf8Text.
    if (IsOneOf(name, kAsciiNames) || HasAsciiPrefix(name, "ISO-8859-") ||
        HasAsciiPrefix(name, "windows-125"))
        return {TextEncoding::SingleByte, false, std::string(name)};
    return {};
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of encoding="..." in the XML declaration at the start of `line`; empty when the
// line holds no declaration or the declaration names no encoding.
std::string_view DeclaredEncoding(std::string_view line) {
    // The white space test keeps "<?xml-stylesheet" from passing as a declaration.
    if (!StartsWithBytes(line, "<?xml") || line.size() < 6 || !IsXmlSpace(line[5])) return {};
    const auto end = line.find("?>");
    const std::string_view decl = line.substr(0, end);
    for (auto at = decl.find("encoding"); at != std::string_view::npos;
         at = decl.find("encoding", at + 1)) {
        // Only a whole name counts, so "myencoding" is passed over. The index at - 1 is in range
        // because decl starts with "<?xml".
        if (!IsXmlSpace(decl[at - 1])) continue;
        std::size_t i = at + 8;
        while (i < decl.size() && IsXmlSpace(decl[i])) ++i;
        if (i >= decl.size() || decl[i] != '=') continue;
        ++i;
        while (i < decl.size() && IsXmlSpace(decl[i])) ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) continue;
        const auto close = decl.find(decl[i], i + 1);
        if (close == std::string_view::npos) return {};
        return decl.substr(i + 1, close - i - 1);
    }
    return {};
}

}  // namespace

DetectedEncoding DetectTextEncoding(std::string_view bytes) {
    using namespace std::string_view_literals;
    // UTF-32, and EBCDIC's "<?xm": line ends and ASCII letters are other bytes there.
    if (StartsWithBytes(bytes, "\0\0\xFE\xFF"sv) || StartsWithBytes(bytes, "\xFF\xFE\0\0"sv) ||
        StartsWithBytes(bytes, "\0\0\0<"sv) || StartsWithBytes(bytes, "<\0\0\0"sv) ||
        StartsWithBytes(bytes, "\x4C\x6F\xA7\x94"sv))
        return {};
    // Must follow the UTF-32 test, since FF FE 00 00 also begins with FF FE. The converter name
    // states the byte order, so iconv adds no mark of its own to converted text.
    if (StartsWithBytes(bytes, "\xFF\xFE"sv)) return {TextEncoding::Utf16LE, true, "UTF-16LE"};
    if (StartsWithBytes(bytes, "\xFE\xFF"sv)) return {TextEncoding::Utf16BE, true, "UTF-16BE"};
    if (StartsWithBytes(bytes, "<\0?\0"sv)) return {TextEncoding::Utf16LE, false, "UTF-16LE"};
    if (StartsWithBytes(bytes, "\0<\0?"sv)) return {TextEncoding::Utf16BE, false, "UTF-16BE"};

    std::string_view first = bytes;
    // The UTF-8 mark is skipped only to reach the declaration; a name declared there still
    // decides, and byteOrderMark stays false.
    if (StartsWithBytes(first, "\xEF\xBB\xBF"sv)) first.remove_prefix(3);
    first = first.substr(0, first.find('\n'));
    const std::string_view name = DeclaredEncoding(first);
    if (name.empty()) return {TextEncoding::Utf8, false, "UTF-8"};
    // A UTF-16 name in a file that reads as bytes is a false declaration: Unsupported.
    return FromName(name);
}

std::size_t CharacterLength(TextEncoding encoding, unsigned char lead) {
    switch (encoding) {
        case TextEncoding::ShiftJis:
            // A second byte can equal an ASCII character: 表 is 95 5C, and 5C alone is a backslash.
            // Returning 2 for 95 lets the caller step over both bytes, so a search for a backslash
            // cannot match inside the character.
            return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
        case TextEncoding::EucJp:
            if (lead == 0x8F) return 3;
            return (lead == 0x8E || (lead >= 0xA1 && lead <= 0xFE)) ? 2 : 1;
        default:
            return 1;
    }
}

bool EncodeUtf8Text(std::string_view text, const std::string& converterName, std::string& out) {
    out.clear();
    if (converterName.empty()) return false;
    iconv_t cd = ::iconv_open(converterName.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(text);
    // Room for four output bytes per input byte, plus a mark or shift sequence. If it runs out,
    // iconv reports failure and the text is refused, not cut short.
    std::string buffer(text.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    // iconv returns a count of inexact conversions, so only -1 means failure.
    bool ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
              inLeft == 0;
    // Ends a shift state, if the encoding has one.
    ok = ok && ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (ok) out.assign(buffer.data(), buffer.size() - outLeft);
    return ok;
}

}  // namespace orvo
