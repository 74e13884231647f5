#include "core/xml/Cp932Codec.h"

#include <iconv.h>
#include <libxml/encoding.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace orvo {
namespace {

constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;  // no character
constexpr std::uint32_t kLead = 0xFFFFFFFEu;     // first byte of a double-byte character
constexpr std::uint16_t kUnknown = 0;            // table entry not yet asked of iconv
constexpr std::uint16_t kNone = 0xFFFF;          // no character / no code

// Code points are below U+10000 in CP932; a double-byte code is lead * 256 + trail. The
// single-byte table is read when the converter is registered; the other two entries are read
// from iconv on first use, so a document costs one iconv call per distinct character.
struct Tables {
    std::uint32_t single[256] = {};  // code point, kInvalid or kLead
    // Code point of a double-byte code (kNone: invalid); CP932 code + 1 of a code point (kNone:
    // none). Racing readers may both ask iconv; they store the same answer.
    std::atomic<std::uint16_t> pair[0x10000] = {};
    std::atomic<std::uint16_t> code[0x10000] = {};
    std::mutex lock;  // guards the iconv descriptors
    iconv_t decoder = reinterpret_cast<iconv_t>(-1);
    iconv_t encoder = reinterpret_cast<iconv_t>(-1);
    bool ready = false;  // iconv knows CP932 and the single-byte table is read
    // Every ASCII byte is the character itself in both directions (as iconv has it), so runs
    // of markup are copied as they are.
    bool asciiIsItself = false;
};

bool Prepare(Tables& t);
std::uint16_t AskCodeOf(Tables& t, std::uint32_t cp);

// The CP932 code of code point `cp` (below U+10000) plus one, or kNone.
inline std::uint16_t CodeOf(Tables& t, std::uint32_t cp) {
    const std::uint16_t value = t.code[cp].load(std::memory_order_relaxed);
    return value != kUnknown ? value : AskCodeOf(t, cp);
}

// Lives for the process: libxml2 keeps the handler that uses it.
Tables& TheTables() {
    static Tables* const tables = [] {
        auto* t = new Tables;
        t->ready = Prepare(*t);
        return t;
    }();
    return *tables;
}

// Converts `in` whole with `cd`; the bytes written, or -1 with errno set by iconv.
long ConvertOne(iconv_t cd, const char* in, std::size_t size, unsigned char* out,
                std::size_t room) {
    char* inPtr = const_cast<char*>(in);
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = room;
    const std::size_t done = ::iconv(cd, &inPtr, &size, &outPtr, &outLeft);
    const int error = errno;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    errno = error;
    if (done == static_cast<std::size_t>(-1)) return -1;
    return static_cast<long>(room - outLeft);
}

std::uint32_t ReadUtf32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Opens both directions and reads the single-byte table; false when iconv lacks CP932 or
// answers a byte with anything but one character below U+10000.
bool Prepare(Tables& t) {
    t.decoder = ::iconv_open("UTF-32LE", "CP932");
    t.encoder = ::iconv_open("CP932", "UTF-32LE");
    if (t.decoder == reinterpret_cast<iconv_t>(-1) || t.encoder == reinterpret_cast<iconv_t>(-1))
        return false;
    unsigned char out[16];
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        const long n = ConvertOne(t.decoder, &in, 1, out, sizeof out);
        if (n == 4 && ReadUtf32(out) < 0x10000)
            t.single[b] = ReadUtf32(out);
        else if (n < 0)
            t.single[b] = errno == EINVAL ? kLead : kInvalid;
        else
            return false;
    }
    t.asciiIsItself = true;
    for (std::uint32_t b = 0; b < 0x80; ++b)
        if (t.single[b] != b || CodeOf(t, b) != b + 1) t.asciiIsItself = false;
    return true;
}

// Copies the run of ASCII bytes at in[i] to out[o] while both have room; nothing unless
// ASCII is itself. Runs of markup between double-byte names are short: byte by byte.
inline void CopyAsciiRun(const Tables& t, const unsigned char* in, int& i, int inEnd,
                         unsigned char* out, int& o, int outEnd) {
    if (!t.asciiIsItself) return;
    while (i < inEnd && o < outEnd && in[i] < 0x80) out[o++] = in[i++];
}

std::uint16_t AskPairCodePoint(Tables& t, unsigned lead, unsigned trail);

// The code point of the double-byte code lead * 256 + trail, or kNone.
inline std::uint16_t PairCodePoint(Tables& t, unsigned lead, unsigned trail) {
    const std::uint16_t value = t.pair[lead * 256 + trail].load(std::memory_order_relaxed);
    return value != kUnknown ? value : AskPairCodePoint(t, lead, trail);
}

// PairCodePoint for a code not asked of iconv yet.
std::uint16_t AskPairCodePoint(Tables& t, unsigned lead, unsigned trail) {
    const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[16];
    long n;
    {
        std::lock_guard<std::mutex> hold(t.lock);
        n = ConvertOne(t.decoder, in, 2, out, sizeof out);
    }
    // Anything but one character (never seen) is refused rather than guessed.
    const std::uint16_t value = n == 4 && ReadUtf32(out) > 0 && ReadUtf32(out) < kNone
                                    ? static_cast<std::uint16_t>(ReadUtf32(out))
                                    : kNone;
    t.pair[lead * 256 + trail].store(value, std::memory_order_relaxed);
    return value;
}

// CodeOf for a code point not asked of iconv yet.
std::uint16_t AskCodeOf(Tables& t, std::uint32_t cp) {
    const char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8), 0, 0};
    unsigned char out[8];
    long n;
    {
        std::lock_guard<std::mutex> hold(t.lock);
        n = ConvertOne(t.encoder, in, 4, out, sizeof out);
    }
    std::uint16_t value = kNone;
    if (n == 1 && t.single[out[0]] < kLead)
        value = static_cast<std::uint16_t>(out[0] + 1);
    else if (n == 2 && t.single[out[0]] == kLead)
        value = static_cast<std::uint16_t>((out[0] << 8 | out[1]) + 1);
    t.code[cp].store(value, std::memory_order_relaxed);
    return value;
}

int Utf8Length(std::uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

void WriteUtf8(std::uint32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | cp >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        out[0] = static_cast<unsigned char>(0xE0 | cp >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the UTF-8 character at `in` (`left` bytes available): its code point and length,
// 0 when the input ends inside it, -1 when it is not well-formed UTF-8.
inline int ReadUtf8(const unsigned char* in, int left, std::uint32_t& cp) {
    const unsigned char b = in[0];
    // Most characters of Japanese text: three bytes, at or above U+3000.
    if (b >= 0xE3 && b < 0xED && left >= 3 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80) {
        cp = (b & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
        return 3;
    }
    int length = 0;
    std::uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b < 0xE0) {
        length = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b < 0xF0) {
        length = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b < 0xF5) {
        length = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= left) return 0;
        if ((in[i] & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (in[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return -1;
    return length;
}

// The tables for converting a chunk, or null with nothing converted and `early` set to the
// result: 0 for no input, -2 when iconv has no CP932.
Tables* ChunkTables(const unsigned char* in, int* outlen, int* inlen, int& early) {
    Tables* tables = in ? &TheTables() : nullptr;
    if (tables && tables->ready) return tables;
    *outlen = 0;
    *inlen = 0;
    early = in ? -2 : 0;
    return nullptr;
}

}  // namespace

bool RegisterCp932Codec() {
    return TheTables().ready &&
           xmlNewCharEncodingHandler("CP932", Cp932ToUtf8, Utf8ToCp932) != nullptr;
}

int Cp932ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    int early = 0;
    Tables* tables = ChunkTables(in, outlen, inlen, early);
    if (!tables) return early;
    Tables& t = *tables;
    const int inEnd = *inlen, outEnd = *outlen;
    int i = 0, o = 0, result = 0;
    while (true) {
        CopyAsciiRun(t, in, i, inEnd, out, o, outEnd);
        if (i == inEnd) break;
        std::uint32_t cp = t.single[in[i]];
        int used = 1;
        if (cp == kLead) {
            if (i + 1 >= inEnd) {
                result = -3;
                break;
            }
            cp = PairCodePoint(t, in[i], in[i + 1]);
            used = 2;
            if (cp == kNone) cp = kInvalid;
        }
        if (cp == kInvalid) {
            result = -2;
            break;
        }
        const int length = Utf8Length(cp);
        if (o + length > outEnd) {
            result = -1;
            break;
        }
        WriteUtf8(cp, out + o);
        o += length;
        i += used;
    }
    *inlen = i;
    *outlen = o;
    return result;
}

int Utf8ToCp932(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    int early = 0;
    Tables* tables = ChunkTables(in, outlen, inlen, early);
    if (!tables) return early;
    Tables& t = *tables;
    const int inEnd = *inlen, outEnd = *outlen;
    int i = 0, o = 0, result = 0;
    while (true) {
        CopyAsciiRun(t, in, i, inEnd, out, o, outEnd);
        if (i == inEnd) break;
        std::uint32_t cp = 0;
        const int used = ReadUtf8(in + i, inEnd - i, cp);
        if (used == 0) {
            result = -3;
            break;
        }
        const std::uint16_t stored = used < 0 || cp >= 0x10000 ? kNone : CodeOf(t, cp);
        if (stored == kNone) {
            result = -2;
            break;
        }
        const unsigned code = stored - 1u;
        const int length = code > 0xFF ? 2 : 1;
        if (o + length > outEnd) {
            result = -1;
            break;
        }
        if (length == 2) out[o++] = static_cast<unsigned char>(code >> 8);
        out[o++] = static_cast<unsigned char>(code & 0xFF);
        i += used;
    }
    *inlen = i;
    *outlen = o;
    return result;
}

}  // namespace orvo
