// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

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

}  // namespace orvo::test
