// Looking at a medium after a run: a snapshot of its whole tree, and the marker photo files
// SURV_TSK.XML lists.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvo::test {

// Relative path -> "folder", or the file's bytes; for "nothing changed" comparisons.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// Relative paths of the files in `folder` (recursive), sorted.
std::vector<std::string> FilesBelow(const std::string& folder);

// The (file name, subtitle) pairs of the 測量標の設置状況写真 records of SURV_TSK.XML in
// document order, each prefixed with its sub-division folder: "F1PROC_2/TF2H1001.PDF".
std::vector<std::pair<std::string, std::string>> ListedPhotos(const std::string& survTskPath);

// The text of a CP932 file in UTF-8.
std::string ReadCp932(const std::string& path);

}  // namespace orvo::test
