/*
 * Holds the deliverable rows together with an interned extension id for each, and derives the
 * registered names from marks, areas and row order. Edits to marks, areas or paths leave the names
 * as they are until RebuildRegisteredNames is called. Every change of a source path also refreshes
 * the row's extension id, since naming reads the ids and not the paths. Source paths can be
 * changed temporarily between KeepSourcePaths and a restore or forget.
 */
#include "core/model/DeliverableList.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/model/AreaList.h"

namespace orvo {
namespace {

bool InRange(int row, std::size_t size) {
    return row >= 0 && static_cast<std::size_t>(row) < size;
}

// Appends `serial` in decimal, zero-padded to at least three digits ("%03d").
void AppendSerial(std::string& out, int serial) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    // Digits are filled in from the end of the buffer: 7 becomes "007", while 1234 keeps its four
    // digits. Twelve characters suffice for any 32-bit value.
    unsigned value = static_cast<unsigned>(serial);
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - p < 3) *--p = '0';
    out.append(p, end);
}

}  // namespace

void CDeliverableList::AddDeliverable(const std::string& sourcePath, int areaNo,
                                      const std::string& registeredName,
                                      const std::string& subtitle) {
    items_.push_back(SEIKAITEM{true, sourcePath, areaNo, registeredName, subtitle});
    extIds_.push_back(ExtensionId(sourcePath));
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
    if (!InRange(row, items_.size())) return;
    std::string& sourcePath = items_[static_cast<std::size_t>(row)].sourcePath;
    // try_emplace ignores a row already kept, so after changes from A to B to C the kept path is
    // still A. It must run before the assignment below.
    if (keepSources_) keptSources_.try_emplace(row, sourcePath);
    sourcePath = path;
    extIds_[static_cast<std::size_t>(row)] = ExtensionId(path);
}

void CDeliverableList::KeepSourcePaths() {
    keptSources_.clear();
    keepSources_ = true;
}

void CDeliverableList::RestoreSourcePaths() {
    keepSources_ = false;
    for (auto& [row, path] : keptSources_) {
        // Rows are kept by number, and the list may have been cleared in the meantime.
        if (!InRange(row, items_.size())) continue;
        // The id is taken first because the next line moves the path away.
        extIds_[static_cast<std::size_t>(row)] = ExtensionId(path);
        items_[static_cast<std::size_t>(row)].sourcePath = std::move(path);
    }
    keptSources_.clear();
}

void CDeliverableList::ForgetSourcePaths() {
    keepSources_ = false;
    keptSources_.clear();
}

// Ids are indexes into extensions_, handed out in order of first use. Entries are not removed,
// even when the rows are cleared, so an id stays valid for the life of the list.
std::uint32_t CDeliverableList::ExtensionId(std::string_view sourcePath) {
    std::string ext = ToUpperAscii(SplitExt(sourcePath));
    const auto [it, added] =
        extensionIds_.try_emplace(ext, static_cast<std::uint32_t>(extensions_.size()));
    // The map holds its own copy of the key, so the local string can still be moved.
    if (added) extensions_.push_back(std::move(ext));
    return it->second;
}

// Example for area code "1" with marked rows a.jpg, b.pdf, c.pdf, d.jpg, e.txt: the PDFs get
// TF1H1001.PDF and TF1H1002.PDF, the JPGs TF1H1003.JPG and TF1H1004.JPG, and the text file
// TF1H1003.TXT. Serials may repeat across extensions, but not within one extension of an area.
std::vector<int> CDeliverableList::RebuildRegisteredNames(const CAreaList& areas) {
    const std::size_t count = items_.size();
    std::vector<int> changed;
    // Each row passes through here exactly once per rebuild, so `changed` holds no duplicates.
    auto assign = [&](std::size_t row, std::string_view name) {
        std::string& current = items_[row].registeredName;
        if (current != name) {
            current.assign(name);
            changed.push_back(static_cast<int>(row));
        }
    };

    // Marked rows of each area, areas in order of their first marked row; unmarked rows
    // lose their name on the way.
    std::unordered_map<int, std::size_t> slotOfArea;
    std::vector<std::pair<int, std::vector<std::uint32_t>>> rowsOfArea;
    for (std::size_t row = 0; row < count; ++row) {
        if (!items_[row].toRegister) {
            assign(row, {});
            continue;
        }
        auto [it, added] = slotOfArea.try_emplace(items_[row].areaNo, rowsOfArea.size());
        if (added) rowsOfArea.emplace_back(items_[row].areaNo, std::vector<std::uint32_t>{});
        rowsOfArea[it->second].second.push_back(static_cast<std::uint32_t>(row));
    }

    const auto pdf = extensionIds_.find(".PDF");
    // Without any PDF extension interned, pdfId is one past the last id, which no row can have.
    const std::size_t pdfId = pdf == extensionIds_.end() ? extensions_.size() : pdf->second;
    // Per extension id; 0 = none given yet in this area. Only the ids an area used are reset
    // after it, so naming stays linear however many extensions there are.
    std::vector<int> lastSerial(extensions_.size(), 0);
    std::vector<std::size_t> used;
    std::string name;
    for (const auto& [areaNo, rows] : rowsOfArea) {
        const CAreaData* area = areas.FindArea(areaNo);
        if (!area) {  // marked entries of an unknown area stay unnamed
            for (std::uint32_t row : rows) assign(row, {});
            continue;
        }
        const std::string prefix = "TF" + area->areaCode + "H1";
        for (std::size_t ext : used) lastSerial[ext] = 0;
        used.clear();
        // Serials start at 1, so a last serial of 0 safely marks an extension not yet used in this
        // area; only then does `base` count.
        auto give = [&](std::uint32_t row, std::size_t ext, int base) {
            if (!lastSerial[ext]) used.push_back(ext);
            const int serial = (lastSerial[ext] ? lastSerial[ext] : base) + 1;
            lastSerial[ext] = serial;
            name.assign(prefix);
            AppendSerial(name, serial);
            name.append(extensions_[ext]);
            assign(row, name);
        };
        // PDF files first, in row order; every other extension then counts on its own from
        // the number of PDF files.
        if (pdfId < extensions_.size()) {
            for (std::uint32_t row : rows)
                if (extIds_[row] == pdfId) give(row, pdfId, 0);
        }
        // An area without PDF files leaves this at 0, so its other extensions start at 001.
        const int base = pdfId < extensions_.size() ? lastSerial[pdfId] : 0;
        for (std::uint32_t row : rows)
            if (extIds_[row] != pdfId) give(row, extIds_[row], base);
    }

    // Rows were named by area and extension, not in row order.
    std::sort(changed.begin(), changed.end());
    return changed;
}

}  // namespace orvo
