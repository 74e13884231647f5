// Text replacement in a management file, with one call of the file system failing.
//
// Input: the search text, a line feed, the replacement, a line feed, the number of the seam
// call to fail (0: none), a line feed, then the file. Afterwards the file holds either its
// old bytes or the complete rewrite: every line ends in CR LF, the lines are the old ones and
// at most one differs. For a UTF-8 file the rewrite is known exactly. The work folder is left
// as it was.
#include <cerrno>
#include <cstdlib>

#include "FuzzMedium.h"
#include "core/fileops/FileOps.h"
#include "core/operations/TextFileEncoding.h"
#include "core/operations/TextReplacement.h"

using namespace orvo;
using namespace orvo::fuzz;

namespace {

// The input split at its first line feeds; false when it has fewer than three.
bool Split(std::string_view in, std::string& search, std::string& replacement, long& failAt,
           std::string& file) {
    std::string_view parts[3];
    for (auto& part : parts) {
        const auto lf = in.find('\n');
        if (lf == std::string_view::npos) return false;
        part = in.substr(0, lf);
        in.remove_prefix(lf + 1);
    }
    search = parts[0];
    replacement = parts[1];
    failAt = std::strtol(std::string(parts[2].substr(0, 6)).c_str(), nullptr, 10);
    file = in;
    return true;
}

// Lines split at LF with one CR before the LF dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

bool EndsEveryLineInCrLf(const std::string& text) {
    if (!text.empty() && text.back() != '\n') return false;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r') return false;
    return true;
}

std::string ReplaceAll(const std::string& line, const std::string& search,
                       const std::string& replacement) {
    std::string out;
    std::size_t at = 0;
    for (auto hit = line.find(search); hit != std::string::npos; hit = line.find(search, at)) {
        out.append(line, at, hit - at);
        out += replacement;
        at = hit + search.size();
    }
    return out + line.substr(at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string search, replacement, bytes;
    long failAt = 0;
    if (!Split(AsText(data, size), search, replacement, failAt, bytes)) return 0;

    const std::string path = "/m/INDEX_D.XML";
    MemoryFileSystem fs;
    fs.AddFolder("/work");
    fs.AddFile(path, bytes);
    const auto listing = fs.Listing();
    SilentPrompt prompt;
    CFileOps ops(fs, prompt, "/work/");
    ops.SetSleep([](std::chrono::milliseconds) {});  // retries are instant in memory
    fs.FailCall(failAt, EIO);
    const bool replaced = ReplaceTextInFile(ops, search, path, replacement);

    std::string now;
    FUZZ_CHECK(fs.Get(path, now));
    FUZZ_CHECK(fs.openCount() == 0);
    if (!fs.failed()) FUZZ_CHECK(fs.Listing() == listing);
    if (!replaced) FUZZ_CHECK(now == bytes);
    if (now == bytes) return 0;

    const DetectedEncoding encoding = DetectTextEncoding(bytes);
    if (encoding.encoding == TextEncoding::Utf16LE || encoding.encoding == TextEncoding::Utf16BE)
        return 0;
    FUZZ_CHECK(EndsEveryLineInCrLf(now));
    const auto before = Lines(bytes), after = Lines(now);
    FUZZ_CHECK(before.size() == after.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    FUZZ_CHECK(changed <= 1);
    if (encoding.encoding == TextEncoding::Utf8) {
        std::string expected;
        bool done = false;
        for (const std::string& line : before) {
            const bool hit = !done && line.find(search) != std::string::npos;
            expected += (hit ? ReplaceAll(line, search, replacement) : line) + "\r\n";
            done = done || hit;
        }
        FUZZ_CHECK(now == expected);
    }
    return 0;
}
