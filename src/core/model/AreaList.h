// The survey area list: the survey areas of the loaded medium in the order the sorted area
// combo box shows them (item text "%d : %s", compared ignoring ASCII case, so "10 : …"
// sorts before "2 : …"). A renamed area keeps its position. Searches take the first match
// in list order.
#pragma once

#include <string>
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
    const CAreaData& At(int index) const { return areas_[static_cast<std::size_t>(index)]; }
    const std::vector<CAreaData>& areas() const { return areas_; }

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
    int selectedIndex() const { return selected_; }
    void Select(int index);

private:
    void Insert(CAreaData area);

    std::vector<CAreaData> areas_;
    int selected_ = -1;
};

}  // namespace orvo
