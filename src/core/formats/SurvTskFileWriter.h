// Writer of SURV_TSK.XML: brings the marker photo records (MarkerPhotoRecord.h) in line with
// the owner's deliverable list. Run it with UpdateXmlFile after the deliverable files were
// placed.
//
// - A marker photo record of a survey area with marked entries gets, as its files, exactly
//   those entries (registered name and subtitle, in row order); its other children stay.
//   When several records belong to one area, the first takes all the entries.
// - A marker photo record of a survey area with no pending entry is removed.
// - Every area with marked entries but no record gets a new record, placed immediately before
//   the first ソフトメーカ用TAG of the unbroken run of element children that opens SURV_DATA,
//   or at the end of SURV_DATA when there is none; new records stand in the order in which
//   their areas first occur in the list.
// Everything else in the file stays as loaded. Linear in the size of the file and the list.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/xml/XmlFileHandler.h"

namespace orvo {

class CSurvTskFileWriter final : public CXmlFileHandler {
public:
    // One pending registration, taken from a marked deliverable entry.
    struct SEIKADATA {
        int areaNo = 0;
        std::string folderName;  // last part of the area's record folder path, e.g. F1PROC_1
        std::string fileName;    // the entry's registered name
        std::string subtitle;    // may be empty
    };

    // Builds the registrations from the owner's marked entries whose area is known and whose
    // record folder path holds a "/". `owner` must not be null for the walk to succeed; `path`
    // is the full path of SURV_TSK.XML.
    CSurvTskFileWriter(CMediaSession* owner, std::string path);

    // True when every registration was written.
    bool CheckResult() override;
    // Stores the record values and the latest software name. False only without an owner.
    bool OnBeginElement(XmlNode node) override;
    // Rewrites a 地籍調査成果情報; adds the new records at the end of the document element
    // SURV_DATA. False when a DOM operation failed or there is no owner.
    bool OnEndElement(XmlNode node) override;
    // True for SURV_DATA and 地籍調査成果情報.
    bool IsDescendTarget(XmlNode node) override;

    // The registrations in row order, as built. Written ones are not erased but counted off:
    // PendingCount() is the number not yet written.
    const std::vector<SEIKADATA>& registrations() const { return registrations_; }
    std::size_t PendingCount() const { return pending_; }

    // Values of the record being walked; emptied at its end.
    std::string divisionFolder;
    std::string deliverableDivisionFolder;
    std::string subdivisionFolder;
    std::string deliverableName;
    // The latest 地籍調査成果作成ソフトウェア名 met anywhere in the file; never emptied.
    std::string softwareName;

    // DOM editing. Each reports failure (a null handle, false) and then leaves the tree as the
    // failing step found it.
    // The child elements of `node` that the path of names selects (e.g. "成果ファイル情報").
    static std::vector<XmlNode> SelectNodes(XmlNode node, std::string_view expression);
    // Takes `node` out of its parent.
    static bool RemoveNode(XmlNode node);
    // A new element `name` holding `text` (no content when empty), appended to `parent`, or
    // inserted immediately before `reference`, a child of `parent`.
    static XmlNode AppendElement(XmlNode parent, std::string_view name, std::string_view text);
    static XmlNode InsertElementBefore(XmlNode parent, XmlNode reference, std::string_view name,
                                       std::string_view text);

private:
    // The registrations of one area, by index into registrations_.
    struct AreaRegistrations {
        std::vector<std::size_t> rows;
        bool written = false;
    };

    bool RewriteRecord(XmlNode record);
    bool AddNewRecords(XmlNode survData);
    // Appends a 成果ファイル情報 for every registration of `area` and counts them off.
    bool AppendFiles(XmlNode record, AreaRegistrations& area);
    void ResetRecord();

    std::vector<SEIKADATA> registrations_;
    std::vector<int> areaOrder_;  // distinct areaNo in order of first occurrence
    std::unordered_map<int, AreaRegistrations> byArea_;
    std::size_t pending_ = 0;
};

}  // namespace orvo
