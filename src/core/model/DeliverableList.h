// The deliverable list: one entry per file, in row order (never sorted; row order decides
// the serial numbers), and the naming rule that gives every marked entry its prescribed
// name TF + area code + H1 + serial + extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvo {

class CAreaList;

struct SEIKAITEM {
    bool toRegister = false;  // "登録対象成果" when true, "登録しない成果" when false
    std::string sourcePath;   // full path of the file
    int areaNo = 0;           // survey area the entry belongs to
    std::string registeredName;  // prescribed name; empty when unmarked or area unknown
    std::string subtitle;        // 成果ファイル名副題
};

class CDeliverableList {
public:
    // Appends a marked entry. Names are not recomputed here.
    void AddDeliverable(const std::string& sourcePath, int areaNo,
                        const std::string& registeredName, const std::string& subtitle);

    // Room for `rows` entries in all, so that adding them moves none. A hint: without the
    // memory for it, the list grows as entries come.
    void Reserve(std::size_t rows) noexcept {
        try {
            items_.reserve(rows);
            extIds_.reserve(rows);
        } catch (...) {
        }
    }

    int GetDeliverableCount() const { return static_cast<int>(items_.size()); }
    const SEIKAITEM& GetDeliverable(int row) const { return items_[static_cast<std::size_t>(row)]; }
    const std::vector<SEIKAITEM>& items() const { return items_; }

    // Row indices out of range are ignored by the editing operations.
    void SetMark(const std::vector<int>& rows, bool value);
    void ToggleMark(int row);
    void AssignArea(const std::vector<int>& rows, int areaNo);
    void SetSubtitle(int row, const std::string& text);
    // Replaces the source path of a row (the placement moves files out of the way).
    void SetSourcePath(int row, const std::string& path);
    // From now on the source path each row has before its first change is kept, until
    // RestoreSourcePaths puts them back or ForgetSourcePaths drops them; either stops keeping.
    void KeepSourcePaths();
    void RestoreSourcePaths();
    void ForgetSourcePaths();
    void ClearDeliverables() {
        items_.clear();
        extIds_.clear();
    }

    // Recomputes every registeredName from the current rows and areas. Returns the rows
    // whose name changed, in ascending order, so views can refresh only those. Linear in
    // the number of rows.
    std::vector<int> RebuildRegisteredNames(const CAreaList& areas);

private:
    // Interns the upper-cased extension of a path (".PDF", ".JPG", "" ...).
    std::uint32_t ExtensionId(std::string_view sourcePath);

    std::vector<SEIKAITEM> items_;
    // Per row, the id of its upper-cased extension in extensions_, kept with sourcePath so
    // naming never re-reads the paths.
    std::vector<std::uint32_t> extIds_;
    std::vector<std::string> extensions_;
    std::unordered_map<std::string, std::uint32_t> extensionIds_;  // extensions_ inverted
    bool keepSources_ = false;
    std::unordered_map<int, std::string> keptSources_;  // by row, before its first change
};

}  // namespace orvo
