// The survey area list: the survey areas of the loaded medium in the order the sorted area
// combo box shows them (item text "%d : %s" when the area was added, compared ignoring ASCII
// case, so "10 : …" sorts before "2 : …"; equal texts in the order added). A renamed area
// keeps its position. Searches take the first match in list order.
//
// Adding, renaming and lookups by number or folder are hashed; new areas are appended and
// merged into place the next time the order is asked for, so loading n areas costs
// O(n log n), not O(n²).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace orvo {

struct CAreaData {
    int areaNo = 0;
    std::string areaCode;          // last character of recordFolderPath; empty without folder
    std::string areaName;          // empty when no 場所情報 named the area
    std::string recordFolderPath;  // e.g. "SURVEY/TISEKI/WORK/F1PROC_1"; empty until known
};

class CAreaList {
public:
    // Combo item text of an area: "%d : %s".
    static std::string ItemText(const CAreaData& area);
    // The last whole UTF-8 character of a folder path, or empty.
    static std::string AreaCodeOf(const std::string& folderPath);

    // Renames the first area with `areaNo` in place, or inserts a new one in sorted position.
    void AddAreaName(int areaNo, const std::string& name);
    // Sets the folder and code of the first area with `areaNo`, or inserts a new one.
    void AddAreaFolder(int areaNo, const std::string& folderPath);

    int GetAreaCount() const { return static_cast<int>(areas_.size()); }
    const CAreaData& At(int index) const {
        Settle();
        return areas_[static_cast<std::size_t>(index)];
    }
    const std::vector<CAreaData>& areas() const {
        Settle();
        return areas_;
    }

    // Position of the first area with `areaNo`, or -1.
    int FindAreaIndex(int areaNo) const;
    // areaNo of the first area whose folder equals `folderPath` ignoring ASCII case, or -1.
    int FindAreaNoByFolder(const std::string& folderPath) const;
    // Null when no area has `areaNo`.
    const CAreaData* FindArea(int areaNo) const;

    void ClearAreas();
    // Removes areas without a record folder; selects the first remaining area, if any.
    void DropAreasWithoutRecordFolder();

    // The combo box's selection: an index into the list, or -1.
    int selectedIndex() const;
    void Select(int index);

private:
    void Insert(CAreaData area);
    // Merges the areas appended since the last call into their places and re-indexes. Only
    // ever does work after a change: concurrent readers of a loaded list never write.
    void Settle() const;
    void Reindex() const;
    void IndexFolder(std::size_t at) const;

    // In list order up to `settled_`, then in the order added.
    mutable std::vector<CAreaData> areas_;
    mutable std::vector<std::string> keys_;  // by position: the item text when added
    mutable std::size_t settled_ = 0;
    mutable std::unordered_map<int, std::size_t> byNo_;  // area number -> position
    // Lower-cased folder -> positions of the areas with that folder.
    mutable std::unordered_map<std::string, std::vector<std::size_t>> byFolder_;
    int selectedNo_ = -1;  // area number of the selection; -1 for none
    bool selected_ = false;
};

}  // namespace orvo
