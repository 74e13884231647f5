#include "core/model/AreaList.h"

#include <algorithm>

#include "core/base/AsciiCase.h"

namespace orvo {

std::string CAreaList::ItemText(const CAreaData& area) {
    return std::to_string(area.areaNo) + " : " + area.areaName;
}

std::string CAreaList::AreaCodeOf(const std::string& folderPath) {
    if (folderPath.empty()) return {};
    std::size_t start = folderPath.size() - 1;
    // Step back over UTF-8 continuation bytes to the start of the last character.
    while (start > 0 && (static_cast<unsigned char>(folderPath[start]) & 0xC0) == 0x80) --start;
    return folderPath.substr(start);
}

void CAreaList::Insert(CAreaData area) {
    const std::string text = ItemText(area);
    auto pos = std::upper_bound(areas_.begin(), areas_.end(), text,
                                [](const std::string& t, const CAreaData& a) {
                                    return CompareIgnoreAsciiCase(t, ItemText(a)) < 0;
                                });
    const int index = static_cast<int>(pos - areas_.begin());
    areas_.insert(pos, std::move(area));
    if (selected_ >= index) ++selected_;
}

void CAreaList::AddAreaName(int areaNo, const std::string& name) {
    const int index = FindAreaIndex(areaNo);
    if (index >= 0) {
        areas_[static_cast<std::size_t>(index)].areaName = name;
        return;
    }
    Insert(CAreaData{areaNo, {}, name, {}});
}

void CAreaList::AddAreaFolder(int areaNo, const std::string& folderPath) {
    const int index = FindAreaIndex(areaNo);
    if (index >= 0) {
        CAreaData& area = areas_[static_cast<std::size_t>(index)];
        area.areaCode = AreaCodeOf(folderPath);
        area.recordFolderPath = folderPath;
        return;
    }
    Insert(CAreaData{areaNo, AreaCodeOf(folderPath), {}, folderPath});
}

int CAreaList::FindAreaIndex(int areaNo) const {
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i].areaNo == areaNo) return static_cast<int>(i);
    return -1;
}

int CAreaList::FindAreaNoByFolder(const std::string& folderPath) const {
    for (const CAreaData& area : areas_)
        if (EqualsIgnoreAsciiCase(area.recordFolderPath, folderPath)) return area.areaNo;
    return -1;
}

const CAreaData* CAreaList::FindArea(int areaNo) const {
    const int index = FindAreaIndex(areaNo);
    return index < 0 ? nullptr : &areas_[static_cast<std::size_t>(index)];
}

void CAreaList::ClearAreas() {
    areas_.clear();
    selected_ = -1;
}

void CAreaList::DropAreasWithoutRecordFolder() {
    for (std::size_t i = areas_.size(); i-- > 0;)
        if (areas_[i].recordFolderPath.empty()) areas_.erase(areas_.begin() + static_cast<long>(i));
    selected_ = areas_.empty() ? -1 : 0;
}

void CAreaList::Select(int index) {
    selected_ = (index >= 0 && index < GetAreaCount()) ? index : -1;
}

}  // namespace orvo
