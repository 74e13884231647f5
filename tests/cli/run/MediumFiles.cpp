#include "MediumFiles.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "Cp932.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace orvo::test {

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string relative = fs::relative(entry.path(), folder).string();
        out[relative] = entry.is_directory() ? "folder" : ReadFile(entry.path().string());
    }
    return out;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadCp932(const std::string& path) {
    return FromCp932(ReadFile(path));
}

std::vector<std::pair<std::string, std::string>> ListedPhotos(const std::string& survTskPath) {
    std::string text = ReadCp932(survTskPath);
    static const std::regex record("<地籍調査成果情報>([\\s\\S]*?)</地籍調査成果情報>");
    static const std::regex folder("<地籍調査細区分フォルダ名>([^<]*)<");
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
