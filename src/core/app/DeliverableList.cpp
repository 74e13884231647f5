/*
 * Keeps the rows of deliverables and works out their registered names from area and file
 * extension. The setters change one field each and leave registeredName as it was, so
 * RebuildRegisteredNames has to be called after a change of mark, area or source extension for the
 * names to match. It groups marked rows by area, numbers them per extension, and writes back only
 * the names that differ.
 */
#include "app/DeliverableList.h"

#include <cstdio>
#include <unordered_map>
#include <utility>

#include "app/AreaList.h"
#include "app/AsciiCase.h"
#include "app/PathOps.h"

namespace orvo {
namespace {

// The setters skip rows that fail this test without any error.
bool InRange(int row, std::size_t size) {
    return row >= 0 && static_cast<std::size_t>(row) < size;
}

// Serial counters of one area, per upper-cased extension. Areas hold few extensions, so a
// small vector beats a map.
class SerialCounters {
public:
    // The pointer is good only until Set adds an extension, as the vector may then move its
    // elements.
    int* Find(const std::string& ext) {
        for (auto& [e, n] : counters_)
            if (e == ext) return &n;
        return nullptr;
    }
    void Set(const std::string& ext, int n) {
        if (int* p = Find(ext))
            *p = n;
        else
            counters_.emplace_back(ext, n);
    }

private:
    std::vector<std::pair<std::string, int>> counters_;
};

std::string MakeName(const std::string& prefix, int serial, const std::string& ext) {
    char digits[16];
    // The 3 is a minimum width: 7 gives 007, while 1000 keeps its four digits.
    std::snprintf(digits, sizeof digits, "%03d", serial);
    return prefix + digits + ext;
}

}  // namespace

void CDeliverableList::AddDeliverable(const std::string& sourcePath, int areaNo,
                                      const std::string& registeredName,
                                      const std::string& subtitle) {
    // A new row starts marked, and the next rebuild may replace the given name.
    items_.push_back(SEIKAITEM{true, sourcePath, areaNo, registeredName, subtitle});
}

void CDeliverableList::SetMark(const std::vector<int>& rows, bool value) {
    for (int row : rows)
        if (InRange(row, items_.size())) items_[static_cast<std::size_t>(row)].toRegister = value;
}

void CDeliverableList::ToggleMark(int row) {
    if (InRange(row, items_.size())) {
        SEIKAITEM& item = items_[static_cast<std::size_t>(row)];
        item.toRegister = !item.toRegister;
    }
}

void CDeliverableList::AssignArea(const std::vector<int>& rows, int areaNo) {
    for (int row : rows)
        if (InRange(row, items_.size())) items_[static_cast<std::size_t>(row)].areaNo = areaNo;
}

void CDeliverableList::SetSubtitle(int row, const std::string& text) {
    if (InRange(row, items_.size())) items_[static_cast<std::size_t>(row)].subtitle = text;
}

void CDeliverableList::SetSourcePath(int row, const std::string& path) {
    if (InRange(row, items_.size())) items_[static_cast<std::size_t>(row)].sourcePath = path;
}

std::vector<int> CDeliverableList::RebuildRegisteredNames(const CAreaList& areas) {
    // Names start empty, so an unmarked row or one of an unknown area loses its old name below.
    std::vector<std::string> names(items_.size());

    // Rows of each area that has a marked entry, areas in order of their first marked row.
    std::unordered_map<int, std::size_t> slotOfArea;
    std::vector<std::pair<int, std::vector<std::size_t>>> rowsOfArea;
    for (std::size_t row = 0; row < items_.size(); ++row) {
        if (items_[row].toRegister && !slotOfArea.count(items_[row].areaNo)) {
            slotOfArea.emplace(items_[row].areaNo, rowsOfArea.size());
            rowsOfArea.emplace_back(items_[row].areaNo, std::vector<std::size_t>{});
        }
    }
    for (std::size_t row = 0; row < items_.size(); ++row) {
        auto it = slotOfArea.find(items_[row].areaNo);
        if (it != slotOfArea.end() && items_[row].toRegister)
            rowsOfArea[it->second].second.push_back(row);
    }

    for (const auto& [areaNo, rows] : rowsOfArea) {
        const CAreaData* area = areas.FindArea(areaNo);
        if (!area) continue;  // marked entries of an unknown area stay unnamed
        const std::string prefix = "TF" + area->areaCode + "H1";
        SerialCounters counters;
        auto name = [&](std::size_t row, const std::string& ext, int base) {
            const int* last = counters.Find(ext);
            // The first file of an extension gets base + 1; later ones follow their own counter.
            const int serial = (last ? *last : base) + 1;
            counters.Set(ext, serial);
            names[row] = MakeName(prefix, serial, ext);
        };
        std::vector<std::string> exts(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            exts[i] = ToUpperAscii(SplitExt(items_[rows[i]].sourcePath));
            if (exts[i] == ".PDF") name(rows[i], exts[i], 0);
        }
        const int* pdfs = counters.Find(".PDF");
        // Copied into an int, because the naming below adds counters and could leave pdfs
        // dangling.
        const int base = pdfs ? *pdfs : 0;
        // Other extensions each go on from the last PDF number, or start at 001 without PDFs. For
        // a.pdf, b.dwg, c.pdf, d.dwg, e.xls in one area the serials are 001, 003, 002, 004, 003.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (exts[i] != ".PDF") name(rows[i], exts[i], base);
    }

    // Rows are returned in ascending order; a second call with nothing changed returns none.
    std::vector<int> changed;
    for (std::size_t row = 0; row < items_.size(); ++row) {
        if (items_[row].registeredName != names[row]) {
            items_[row].registeredName = std::move(names[row]);
            changed.push_back(static_cast<int>(row));
        }
    }
    return changed;
}

}  // namespace orvo
