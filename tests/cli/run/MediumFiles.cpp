/*
 * Decodes CP932 files of a medium to UTF-8 and picks photo names and subtitles out of the survey
 * XML with regular expressions, so that tests can compare them with plain literals.
 */
#include "MediumFiles.h"

#include <regex>

#include "Cp932.h"
#include "TempFolder.h"

namespace orvo::test {

std::string ReadCp932(const std::string& path) {
    return FromCp932(ReadFile(path));
}

std::vector<std::pair<std::string, std::string>> ListedPhotos(const std::string& survTskPath) {
    std::string text = ReadCp932(survTskPath);
    // The lazy match ends each record at its own closing tag; [\s\S] also crosses line breaks.
    static const std::regex record("<地籍調査成果情報>([\\s\\S]*?)</地籍調査成果情報>");
    static const std::regex folder("<地籍調査細区分フォルダ名>([^<]*)<");
    // An empty-element subtitle leaves group 2 unmatched, and str() then gives an empty string.
    static const std::regex file(
        "<地籍調査成果ファイル名>([^<]*)</地籍調査成果ファイル名>\\s*"
        "(?:<地籍調査成果ファイル名副題>([^<]*)</地籍調査成果ファイル名副題>|"
        "<地籍調査成果ファイル名副題/>)");
    std::vector<std::pair<std::string, std::string>> out;
    for (std::sregex_iterator r(text.begin(), text.end(), record), end; r != end; ++r) {
        std::string body = (*r)[1];
        if (body.find("測量標の設置状況写真") == std::string::npos) continue;
        std::smatch f;
        std::string sub = std::regex_search(body, f, folder) ? f[1].str() : "?";
        for (std::sregex_iterator m(body.begin(), body.end(), file); m != end; ++m)
            out.emplace_back(sub + "/" + (*m)[1].str(), (*m)[2].str());
    }
    return out;
}

}  // namespace orvo::test
