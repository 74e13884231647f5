/*
 * Groups the marked deliverable entries by area and writes the groups into the XML tree during a
 * single walk. The constructor does the grouping, so the owner's list must be final before it
 * runs. The end of a marker photo record of a known area refills the record from its group or
 * removes it, and the end of the document element adds records for the groups still unwritten.
 * AppendFiles sets a group's written flag and lowers the pending count; the other steps and
 * CheckResult rely on both.
 */
#include "core/formats/SurvTskFileWriter.h"

#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/formats/MarkerPhotoRecord.h"
#include "core/model/MediaSession.h"

namespace orvo {

using namespace survtsk;

CSurvTskFileWriter::CSurvTskFileWriter(CMediaSession* owner, std::string path)
    : CXmlFileHandler(owner, std::move(path)) {
    if (!owner) return;
    const int count = owner->GetDeliverableCount();
    registrations_.reserve(static_cast<std::size_t>(count));
    // Entries of one area follow each other: its record folder is looked up once per run.
    int lastArea = 0;
    bool lastKnown = false;
    std::string code, name, folder, subdivision;
    for (int row = 0; row < count; ++row) {
        const SEIKAITEM& item = owner->GetDeliverable(row);
        if (!item.toRegister) continue;
        // The flag is tested as well because the initial lastArea, 0, can be a real area number.
        // An area that is not known is looked up again for each of its rows.
        if (!lastKnown || item.areaNo != lastArea) {
            lastArea = item.areaNo;
            lastKnown = owner->GetAreaInfo(item.areaNo, code, name, folder) &&
                        folder.rfind('/') != std::string::npos;
            // The part after the last slash is kept: SURVEY/TISEKI/WORK/F1PROC_1 gives F1PROC_1.
            if (lastKnown) subdivision = folder.substr(folder.rfind('/') + 1);
        }
        if (!lastKnown) continue;
        auto [it, added] = byArea_.try_emplace(item.areaNo);
        if (added) areaOrder_.push_back(item.areaNo);
        // The size is taken before the push below, so it is the index of the new registration.
        // Rows of areas 3, 3 and 1 give area 3 the indexes 0 and 1, area 1 the index 2, and the
        // area order 3, 1.
        it->second.rows.push_back(registrations_.size());
        registrations_.push_back(
            SEIKADATA{item.areaNo, subdivision, item.registeredName, item.subtitle});
    }
    pending_ = registrations_.size();
}

bool CSurvTskFileWriter::CheckResult() {
    return pending_ == 0;
}

bool CSurvTskFileWriter::OnBeginElement(XmlNode node) {
    if (!owner) return false;
    std::string* field = nullptr;
    if (node.NameIs(kDivisionFolder))
        field = &divisionFolder;
    else if (node.NameIs(kDeliverableDivisionFolder))
        field = &deliverableDivisionFolder;
    else if (node.NameIs(kSubdivisionFolder))
        field = &subdivisionFolder;
    else if (node.NameIs(kDeliverableName))
        field = &deliverableName;
    else if (node.NameIs(kSoftwareName))
        field = &softwareName;
    if (field) *field = node.Text();
    return true;
}

bool CSurvTskFileWriter::OnEndElement(XmlNode node) {
    if (!owner) return false;
    if (node.NameIs(kRecord)) return RewriteRecord(node);
    // Only the document element receives new records, never a stray SURV_DATA inside it.
    if (node.NameIs(kSurvData) && node.Parent() == node.OwnerDocument()) return AddNewRecords(node);
    return true;
}

bool CSurvTskFileWriter::IsDescendTarget(XmlNode node) {
    // File elements are not entered, so the walk holds no position inside the ones that
    // RewriteRecord deletes.
    return node.NameIs(kSurvData) || node.NameIs(kRecord);
}

bool CSurvTskFileWriter::RewriteRecord(XmlNode record) {
    bool ok = true;
    if (IsMarkerPhotoRecord(divisionFolder, deliverableDivisionFolder, subdivisionFolder,
                            deliverableName)) {
        const int areaNo = owner->FindAreaNoByFolder(
            MakeRecordKey(divisionFolder, deliverableDivisionFolder, subdivisionFolder));
        // A record that belongs to no known area stays as loaded.
        if (areaNo >= 0) {
            const auto it = byArea_.find(areaNo);
            // A second record of the same area also ends up here: the first one took all the
            // entries and set the flag, so the duplicate is removed.
            if (it == byArea_.end() || it->second.written) {
                // Nothing of this area is pending: its files are no longer registered. This
                // holds whether or not other areas still have registrations pending.
                ok = RemoveNode(record);
            } else {
                // The walk is past the record's children: they are freed at once, and the
                // new ones take their memory.
                for (XmlNode info : SelectNodes(record, kFileInfo))
                    if (!record.DeleteChild(info)) ok = false;
                // After a failed deletion nothing is appended, so the area stays pending and
                // CheckResult cannot report success.
                ok = ok && AppendFiles(record, it->second);
            }
        }
    }
    ResetRecord();
    return ok;
}

bool CSurvTskFileWriter::AddNewRecords(XmlNode survData) {
    if (pending_ == 0) return true;

    // The maker's element counts only within the unbroken run of element children that opens
    // SURV_DATA; a comment or text before it hides it.
    XmlNode reference;
    for (XmlNode child = survData.FirstChild(); child && child.IsElement();
         child = child.NextSibling()) {
        if (child.NameIs(kMakerTag)) {
            reference = child;
            break;
        }
    }

    for (const int areaNo : areaOrder_) {
        // Every number in areaOrder_ has a group with at least one row, so this lookup adds
        // nothing and front() below is valid.
        AreaRegistrations& area = byArea_[areaNo];
        if (area.written) continue;
        const SEIKADATA& first = registrations_[area.rows.front()];
        // One format stands for the whole record and comes from its first file, even when the
        // other files have different extensions.
        const std::string format = ToUpperAscii(SplitExtNoDot(first.fileName));

        // The reference stays the same for all new records, which keeps their order: areas 3 and 1
        // end up as 3, 1, maker's element.
        const XmlNode record = reference ? InsertElementBefore(survData, reference, kRecord, {})
                                         : AppendElement(survData, kRecord, {});
        if (!record || !AppendElement(record, kDivisionFolder, kMarkerDivision) ||
            !AppendElement(record, kDeliverableDivisionFolder, kMarkerDeliverableDivision) ||
            !AppendElement(record, kSubdivisionFolder, first.folderName) ||
            !AppendElement(record, kDeliverableName, kMarkerDeliverableName) ||
            !AppendElement(record, kFileFormat, format))
            return false;
        // The software name is the last one the walk met; when that is empty or there was none,
        // the element is left out.
        if (!softwareName.empty() && !AppendElement(record, kSoftwareName, softwareName))
            return false;
        if (!AppendFiles(record, area)) return false;
    }
    return true;
}

bool CSurvTskFileWriter::AppendFiles(XmlNode record, AreaRegistrations& area) {
    for (const std::size_t row : area.rows) {
        const SEIKADATA& reg = registrations_[row];
        const XmlNode info = AppendElement(record, kFileInfo, {});
        if (!info || !AppendElement(info, kFileName, reg.fileName) ||
            !AppendElement(info, kFileSubtitle, reg.subtitle))
            return false;
    }
    // Reached only when all rows are in the tree, so a failure midway leaves the count above zero.
    // Both callers test the flag first, so a group is subtracted once and the unsigned count
    // cannot wrap.
    area.written = true;
    pending_ -= area.rows.size();
    return true;
}

// Leaves softwareName alone, because AddNewRecords needs it after the last record has ended.
void CSurvTskFileWriter::ResetRecord() {
    divisionFolder.clear();
    deliverableDivisionFolder.clear();
    subdivisionFolder.clear();
    deliverableName.clear();
}

std::vector<XmlNode> CSurvTskFileWriter::SelectNodes(XmlNode node, std::string_view expression) {
    return node.SelectPath(expression);
}

bool CSurvTskFileWriter::RemoveNode(XmlNode node) {
    XmlNode parent = node.Parent();
    return parent && parent.RemoveChild(node);
}

namespace {

// A new element of `parent`'s document holding `text`, not yet placed.
XmlNode NewElement(XmlNode parent, std::string_view name, std::string_view text) {
    XmlNode element = parent.CreateElement(name);
    // One return serves two cases: a null handle when creation failed, and a finished element
    // without a text node when the text is empty.
    if (!element || text.empty()) return element;
    XmlNode textNode = element.CreateTextNode(text);
    if (!textNode || !element.AppendChild(textNode)) return XmlNode();
    return element;
}

}  // namespace

XmlNode CSurvTskFileWriter::AppendElement(XmlNode parent, std::string_view name,
                                          std::string_view text) {
    return parent.AppendNewElement(name, text);
}

XmlNode CSurvTskFileWriter::InsertElementBefore(XmlNode parent, XmlNode reference,
                                                std::string_view name, std::string_view text) {
    if (!reference) return XmlNode();
    XmlNode element = NewElement(parent, name, text);
    return element ? parent.InsertBefore(element, reference) : XmlNode();
}

}  // namespace orvo
