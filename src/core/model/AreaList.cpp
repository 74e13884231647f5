/*
 * Keeps areas in an append-then-merge list. Adding puts an area at the end and indexes its
 * position at once, so lookups by number or folder work before any sorting. Calls that need list
 * order run Settle first, which sorts the new tail, merges it in and rebuilds both indexes,
 * because positions have moved. The selection is stored as an area number, so it survives such
 * moves.
 */
#include "core/model/AreaList.h"

#include <algorithm>

#include "core/base/AsciiCase.h"

namespace orvo {

std::string CAreaList::ItemText(const CAreaData& area) {
    return std::to_string(area.areaNo) + " : " + area.areaName;
}

std::string CAreaList::AreaCodeOf(const std::string& folderPath) {
    if (folderPath.empty()) return {};
    // Continuation bytes have the form 10xxxxxx, so a path ending in a three-byte character steps
    // back twice and yields the whole character; "F1PROC_1" yields "1".
    std::size_t start = folderPath.size() - 1;
    // Step back over UTF-8 continuation bytes to the start of the last character.
    while (start > 0 && (static_cast<unsigned char>(folderPath[start]) & 0xC0) == 0x80) --start;
    return folderPath.substr(start);
}

void CAreaList::Insert(CAreaData area) {
    keys_.push_back(ItemText(area));
    areas_.push_back(std::move(area));
    // Both callers insert only after byNo_ lacks the number, so numbers stay unique and emplace
    // finds no older entry.
    byNo_.emplace(areas_.back().areaNo, areas_.size() - 1);
    IndexFolder(areas_.size() - 1);
}

void CAreaList::IndexFolder(std::size_t at) const {
    const std::string& folder = areas_[at].recordFolderPath;
    if (!folder.empty()) byFolder_[ToLowerAscii(folder)].push_back(at);
}

void CAreaList::Settle() const {
    if (settled_ == areas_.size()) return;
    // Stable: equal texts keep the order added, the earlier ones first.
    std::vector<std::size_t> order(areas_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto less = [this](std::size_t a, std::size_t b) {
        return CompareIgnoreAsciiCase(keys_[a], keys_[b]) < 0;
    };
    // Only the tail is unsorted. With "2 : A" settled and "10 : B" appended, order goes from {0,
    // 1} to {1, 0}. The merge is stable too, so a settled area stays ahead of a new one with equal
    // text.
    const auto middle = order.begin() + static_cast<long>(settled_);
    std::stable_sort(middle, order.end(), less);
    std::inplace_merge(order.begin(), middle, order.end(), less);

    std::vector<CAreaData> areas;
    std::vector<std::string> keys;
    areas.reserve(order.size());
    keys.reserve(order.size());
    for (std::size_t i : order) {
        areas.push_back(std::move(areas_[i]));
        keys.push_back(std::move(keys_[i]));
    }
    areas_ = std::move(areas);
    keys_ = std::move(keys);
    settled_ = areas_.size();
    Reindex();
}

void CAreaList::Reindex() const {
    byNo_.clear();
    byFolder_.clear();
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        byNo_.emplace(areas_[i].areaNo, i);
        IndexFolder(i);
    }
}

void CAreaList::AddAreaName(int areaNo, const std::string& name) {
    const auto it = byNo_.find(areaNo);
    if (it != byNo_.end()) {
        // keys_ keeps the text from insertion, which is why a rename doesn't move the area.
        areas_[it->second].areaName = name;
        return;
    }
    Insert(CAreaData{areaNo, {}, name, {}});
}

void CAreaList::AddAreaFolder(int areaNo, const std::string& folderPath) {
    const auto it = byNo_.find(areaNo);
    if (it == byNo_.end()) {
        Insert(CAreaData{areaNo, AreaCodeOf(folderPath), {}, folderPath});
        return;
    }
    const std::size_t at = it->second;
    CAreaData& area = areas_[at];
    if (!area.recordFolderPath.empty()) {
        const auto entry = byFolder_.find(ToLowerAscii(area.recordFolderPath));
        if (entry != byFolder_.end()) {
            std::erase(entry->second, at);
            // Buckets must not stay empty: FindAreaNoByFolder takes front() of any bucket it
            // finds.
            if (entry->second.empty()) byFolder_.erase(entry);
        }
    }
    area.areaCode = AreaCodeOf(folderPath);
    area.recordFolderPath = folderPath;
    IndexFolder(at);
}

int CAreaList::FindAreaIndex(int areaNo) const {
    if (!byNo_.count(areaNo)) return -1;
    // Settling can change positions, so the number is looked up again afterwards.
    Settle();
    return static_cast<int>(byNo_.at(areaNo));
}

int CAreaList::FindAreaNoByFolder(const std::string& folderPath) const {
    const std::string key = ToLowerAscii(folderPath);
    const auto it = byFolder_.find(key);
    if (it == byFolder_.end()) return -1;
    if (it->second.size() > 1) {
        Settle();  // positions are list order once settled
        // Settle may have rebuilt byFolder_, which invalidates the first iterator. A bucket can
        // also be out of order, such as {3, 0} after area 0 was given a folder later, hence the
        // minimum.
        const auto again = byFolder_.find(key);
        return areas_[*std::min_element(again->second.begin(), again->second.end())].areaNo;
    }
    return areas_[it->second.front()].areaNo;
}

// The pointer refers into areas_, so adding areas or a later Settle can invalidate it.
const CAreaData* CAreaList::FindArea(int areaNo) const {
    const auto it = byNo_.find(areaNo);
    return it == byNo_.end() ? nullptr : &areas_[it->second];
}

void CAreaList::ClearAreas() {
    areas_.clear();
    keys_.clear();
    settled_ = 0;
    byNo_.clear();
    byFolder_.clear();
    selected_ = false;
}

void CAreaList::DropAreasWithoutRecordFolder() {
    Settle();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        if (areas_[i].recordFolderPath.empty()) continue;
        if (kept != i) {
            areas_[kept] = std::move(areas_[i]);
            keys_[kept] = std::move(keys_[i]);
        }
        ++kept;
    }
    areas_.resize(kept);
    keys_.resize(kept);
    // Closing the gaps keeps the sorted order, so the remaining areas count as settled; only their
    // positions need indexing again.
    settled_ = kept;
    Reindex();
    Select(areas_.empty() ? -1 : 0);
}

int CAreaList::selectedIndex() const {
    return selected_ ? FindAreaIndex(selectedNo_) : -1;
}

void CAreaList::Select(int index) {
    selected_ = index >= 0 && index < GetAreaCount();
    selectedNo_ = selected_ ? At(index).areaNo : -1;
}

}  // namespace orvo
