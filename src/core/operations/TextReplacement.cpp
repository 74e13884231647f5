#include "core/operations/TextReplacement.h"

#include <algorithm>
#include <string_view>

#include "core/fileops/FileOps.h"
#include "core/names/MediaPath.h"
#include "core/operations/TextFileEncoding.h"
#include "core/sys/FileModes.h"

namespace orvo {
namespace {

// Replaces every occurrence of `search` in `line` that starts on a character boundary, as
// `lengthOf` (the length of the character a code unit starts) tells. True when there was one.
template <class Text, class LengthOf>
bool ReplaceInLine(Text& line, const Text& search, const Text& replacement, LengthOf lengthOf) {
    Text out;
    bool replaced = false;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line.compare(i, search.size(), search) == 0) {
            out += replacement;
            i += search.size();
            replaced = true;
            continue;
        }
        const std::size_t n =
            std::min<std::size_t>(std::max<std::size_t>(lengthOf(line[i]), 1), line.size() - i);
        out.append(line, i, n);
        i += n;
    }
    if (replaced) line.swap(out);
    return replaced;
}

// The lines of `input` (split at LF, a CR before the LF dropped) with the search text replaced
// in the first line that holds it, each line followed by CR LF.
template <class Text, class LengthOf>
Text RewriteLines(const Text& input, const Text& search, const Text& replacement,
                  LengthOf lengthOf) {
    using Unit = typename Text::value_type;
    const Unit cr = static_cast<Unit>('\r'), lf = static_cast<Unit>('\n');
    Text out;
    out.reserve(input.size() + input.size() / 32 + 2);
    bool done = false;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find(lf, start);
        const std::size_t next = end == Text::npos ? input.size() : end + 1;
        if (end == Text::npos) end = input.size();
        Text line = input.substr(start, end - start);
        if (!line.empty() && line.back() == cr) line.pop_back();
        if (!done) done = ReplaceInLine(line, search, replacement, lengthOf);
        out += line;
        out += cr;
        out += lf;
        start = next;
    }
    return out;
}

std::u16string ToUnits(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return units;
}

std::string ToBytes(const std::u16string& units, bool bigEndian) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t u : units) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The rewritten content of a UTF-16 file, which is scanned in code units (a byte-wise scan
// would split its characters and its line ends). False when it cannot be done safely.
bool RewriteUtf16(std::string_view input, const DetectedEncoding& encoding,
                  const std::string& search, const std::string& replacement, std::string& out) {
    const bool bigEndian = encoding.encoding == TextEncoding::Utf16BE;
    if (input.size() % 2 != 0) return false;
    std::string searchBytes, replacementBytes;
    if (!EncodeUtf8Text(search, encoding.converterName, searchBytes) ||
        !EncodeUtf8Text(replacement, encoding.converterName, replacementBytes))
        return false;
    const std::string_view body = input.substr(encoding.byteOrderMark ? 2 : 0);
    const auto isHighSurrogate = [](char16_t u) -> std::size_t {
        return (u >= 0xD800 && u <= 0xDBFF) ? 2 : 1;
    };
    const std::u16string lines =
        RewriteLines(ToUnits(body, bigEndian), ToUnits(searchBytes, bigEndian),
                     ToUnits(replacementBytes, bigEndian), isHighSurrogate);
    out = std::string(input.substr(0, encoding.byteOrderMark ? 2 : 0)) + ToBytes(lines, bigEndian);
    return true;
}

// The rewritten content of `input`; false (nothing to write) when its encoding is not one
// whose characters can be told apart, or the texts cannot be written in it.
bool Rewrite(const std::string& input, const std::string& search, const std::string& replacement,
             std::string& out) {
    const DetectedEncoding encoding = DetectTextEncoding(input);
    switch (encoding.encoding) {
        case TextEncoding::Unsupported:
            return false;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            return RewriteUtf16(input, encoding, search, replacement, out);
        default:
            break;
    }
    std::string searchBytes, replacementBytes;
    if (!EncodeUtf8Text(search, encoding.converterName, searchBytes) ||
        !EncodeUtf8Text(replacement, encoding.converterName, replacementBytes))
        return false;
    out = RewriteLines(input, searchBytes, replacementBytes, [&](char c) {
        return CharacterLength(encoding.encoding, static_cast<unsigned char>(c));
    });
    return true;
}

// Creates `work` (it must not exist), writes `data`, syncs and closes it, every call checked.
// False after any failure; `work` may then exist and is the caller's to remove.
bool WriteWorkFile(IFileSystem& fs, const std::string& work, const std::string& data) {
    int fd = -1;
    if (fs.OpenFile(work, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600, fd))
        return false;
    constexpr std::size_t kChunk = 64 * 1024;
    bool ok = true;
    for (std::size_t at = 0; ok && at < data.size(); at += kChunk)
        ok = fs.Write(fd, data.data() + at, std::min(kChunk, data.size() - at)) == 0;
    ok = ok && fs.Sync(fd) == 0;
    return fs.Close(fd) == 0 && ok;
}

}  // namespace

bool ReplaceTextInFile(CFileOps& ops, const std::string& search, const std::string& path,
                       const std::string& replacement) {
    if (search.empty()) return false;
    IFileSystem& fs = ops.fs();
    const std::string work = ops.MakeWorkFileName(path);
    if (work.empty()) return false;

    const std::string source = ResolveFileName(fs, path);
    FileStat st;
    std::string input, output;
    if (fs.Stat(source, st) != 0 || st.type != FileType::File) return false;
    if (ReadWholeFile(fs, source, input) != 0) return false;
    if (!Rewrite(input, search, replacement, output)) return false;

    bool ok = ops.DeleteFileQuiet(work) && WriteWorkFile(fs, work, output);
    // The rewritten file keeps the bits of the one it replaces, not those of a copy.
    ok = ok && ops.CopyFileWithRetry(work, path, ReplacedFileMode(st.mode));
    ops.DeleteFileQuiet(work);
    return ok;
}

bool CanReplaceTextIn(std::string_view head, const std::string& search,
                      const std::string& replacement) {
    const DetectedEncoding encoding = DetectTextEncoding(head);
    std::string bytes;
    return encoding.encoding != TextEncoding::Unsupported &&
           EncodeUtf8Text(search, encoding.converterName, bytes) &&
           EncodeUtf8Text(replacement, encoding.converterName, bytes);
}

}  // namespace orvo
