// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvo::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, ending in "/".
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + relative; }

private:
    std::string path_;
};

// Small file helpers for tests; they throw std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Creates the folder and its missing parents.
void MakeFolders(const std::string& path);
// Copies a folder tree (fixture media) to `to`.
void CopyTree(const std::string& from, const std::string& to);
// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder);
// Every regular file below `folder` by its relative path, with its bytes; with `everyEntry`
// every folder and any other entry too, as "folder" or "other". For comparisons of whole trees.
std::map<std::string, std::string> TreeContents(const std::string& folder, bool everyEntry = false);

}  // namespace orvo::test
