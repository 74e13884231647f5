// Looking at a medium after a run: the marker photo files SURV_TSK.XML lists (whole trees:
// TreeContents in TempFolder.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvo::test {

// The (file name, subtitle) pairs of the 測量標の設置状況写真 records of SURV_TSK.XML in
// document order, each prefixed with its sub-division folder: "F1PROC_2/TF2H1001.PDF".
std::vector<std::pair<std::string, std::string>> ListedPhotos(const std::string& survTskPath);

// The text of a CP932 file in UTF-8.
std::string ReadCp932(const std::string& path);

}  // namespace orvo::test
