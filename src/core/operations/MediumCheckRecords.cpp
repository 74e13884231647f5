/*
 * Compares the record folders on disk with what refers to them: the areas of SURVEY.XML and the
 * records of SURV_TSK.XML. FolderOf lists a folder once and keeps it, so areas, records and
 * letter-case variants of a path share one RecordFolder. Checking the records also collects the
 * listed names and the marker photo serials there, and the checks for unlisted files and serial
 * gaps read these collections. They must therefore run after the records, in the order
 * CheckRecordFolders sets.
 */
#include "core/operations/MediumCheckRecords.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/AsciiCase.h"
#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/formats/MarkerPhotoRecord.h"
#include "core/model/AreaList.h"
#include "core/names/MediaPath.h"
#include "core/operations/MediumCheckContext.h"
#include "core/sys/FileSystem.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlDtdValidation.h"

namespace orvo {
namespace {

std::string Quoted(const std::string& text) {
    return "「" + text + "」";
}

// Pads to three digits and lets longer numbers grow: 7 gives "007", 1234 gives "1234".
std::string Serial(long n) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%03ld", n);
    return buffer;
}

// One record folder as listed once.
struct RecordFolder {
    std::string path;     // absolute, ending in "/"
    std::string display;  // relative to the medium, no trailing "/"
    bool exists = false;
    bool reported = false;      // its absence or unreadability is already a finding
    bool markerPhotos = false;  // an area's folder or that of a marker photo record
    std::vector<FolderEntry> entries;
    std::unordered_map<std::string, std::vector<std::size_t>> byLowerName;
    // The names SURV_TSK.XML lists as spelled, and the entries they resolve to: a file that
    // differs from a listed one in letter case only is not listed by it.
    std::unordered_set<std::string> listed;
    std::map<std::string, std::vector<long>> serials;  // by upper-cased extension

    // The entry `name` refers to as loading resolves it: itself, else one equal ignoring
    // ASCII case; never a link. Null when none.
    const FolderEntry* Find(const std::string& name) const {
        auto group = byLowerName.find(ToLowerAscii(name));
        if (group == byLowerName.end()) return nullptr;
        const FolderEntry* pick = nullptr;
        for (std::size_t at : group->second) {
            const FolderEntry& entry = entries[at];
            if (entry.type == FileType::Link) continue;
            if (entry.name == name) return &entry;
            // Among several near matches the smallest name wins, so the result does not depend on
            // the order of the listing: for a.pdf with a.PDF and A.pdf on disk it is A.pdf.
            if (!pick || entry.name < pick->name) pick = &entry;
        }
        return pick;
    }
};

class CRecordCheck {
public:
    CRecordCheck(CheckContext& context, const CAreaList& areas, std::string survTskFile,
                 std::string tisekiFolder)
        : context_(context),
          areas_(areas),
          survTskFile_(std::move(survTskFile)),
          tisekiFolder_(std::move(tisekiFolder)) {}

    void CheckAreas();
    void CheckRecords(const XmlDocument& survTsk);
    void CheckUnlistedFiles();
    void CheckSerials();

private:
    struct ListedFile {
        std::string name;
        long line = 0;
    };
    RecordFolder& FolderOf(const std::string& relative);
    void CheckRecord(XmlNode record);
    void CheckListedFile(RecordFolder& folder, const std::string& folderKey, const ListedFile& file,
                         const std::string& format, bool marker, const std::string& areaCode);
    // The serial of a marker photo name TF + code + H1 + serial + extension; 0 when the name
    // does not follow the rule.
    static long SerialOf(const std::string& name, const std::string& areaCode);

    CheckContext& context_;
    const CAreaList& areas_;
    std::string survTskFile_;
    std::string tisekiFolder_;
    std::map<std::string, std::unique_ptr<RecordFolder>> folders_;  // by lower-cased display
    std::unordered_map<std::string, long> listedAt_;  // folder key + "/" + lower name -> line
};

// Returns an entry for an absent folder too, with exists false, so that its absence is remembered
// along with whether it was reported. The key is the lower-cased resolved path, so two spellings
// of one folder end in the same slot.
RecordFolder& CRecordCheck::FolderOf(const std::string& relative) {
    const std::string path =
        NormalizeFolderPath(ResolveMediaPath(context_.fs, context_.root, relative));
    std::string display = path.substr(std::min(path.size(), context_.root.size()));
    if (!display.empty() && display.back() == '/') display.pop_back();
    std::unique_ptr<RecordFolder>& slot = folders_[ToLowerAscii(display)];
    if (slot) return *slot;
    slot = std::make_unique<RecordFolder>();
    RecordFolder& folder = *slot;
    folder.path = path;
    folder.display = display;
    FileStat stat;
    if (context_.fs.Lstat(path, stat) != 0 || stat.type != FileType::Folder) return folder;
    folder.exists = true;
    if (const int error = context_.fs.ListFolder(path, folder.entries)) {
        folder.entries.clear();
        folder.reported = true;
        context_.Error("file-unreadable", display, 0,
                       "記録フォルダを読み込めません: " + SystemErrorText(error));
        return folder;
    }
    for (std::size_t at = 0; at < folder.entries.size(); ++at) {
        FolderEntry& entry = folder.entries[at];
        // A listing may leave an entry's type open; Lstat then supplies it, since Find and the
        // later checks decide by type. If that fails too, the type stays None.
        if (entry.type == FileType::None && context_.fs.Lstat(path + entry.name, stat) == 0)
            entry.type = stat.type;
        folder.byLowerName[ToLowerAscii(entry.name)].push_back(at);
    }
    return folder;
}

// Runs before the records, so a missing area folder is reported against its area; the reported
// flag then silences CheckRecord for the same folder. Two areas sharing a missing folder give one
// finding as well.
void CRecordCheck::CheckAreas() {
    for (const CAreaData& area : areas_.areas()) {
        if (area.recordFolderPath.empty()) continue;
        RecordFolder& folder = FolderOf(area.recordFolderPath);
        folder.markerPhotos = true;
        if (!folder.exists && !folder.reported) {
            folder.reported = true;
            context_.Error("record-folder-missing", area.recordFolderPath, 0,
                           "測量区域No " + std::to_string(area.areaNo) + " の地籍調査記録フォルダ" +
                               Quoted(area.recordFolderPath) + "がありません。");
        }
    }
}

void CRecordCheck::CheckRecords(const XmlDocument& survTsk) {
    XmlNode data = survTsk.DocumentElement();
    if (!data || !data.NameIs(survtsk::kSurvData)) return;
    for (XmlNode record : data.SelectChildren(survtsk::kRecord)) CheckRecord(record);
}

void CRecordCheck::CheckRecord(XmlNode record) {
    // Of an element that occurs more than once the last one counts; an absent one reads as "".
    const auto value = [&](std::string_view name) {
        std::vector<XmlNode> nodes = record.SelectChildren(name);
        return nodes.empty() ? std::string() : nodes.back().Text();
    };
    std::vector<ListedFile> files;
    for (XmlNode info : record.SelectChildren(survtsk::kFileInfo)) {
        std::vector<XmlNode> names = info.SelectChildren(survtsk::kFileName);
        if (names.empty()) continue;
        std::string name = names.back().Text();
        if (!name.empty()) files.push_back({std::move(name), XmlLineOf(names.back())});
    }
    // A record that names no file is skipped whole: neither its folder names nor the folder itself
    // is looked at.
    if (files.empty()) return;

    const long line = XmlLineOf(record);
    const std::string division = value(survtsk::kDivisionFolder);
    const std::string deliverableDivision = value(survtsk::kDeliverableDivisionFolder);
    const std::string subdivision = value(survtsk::kSubdivisionFolder);
    // These two names become part of a path, so they are tested before one is built. The division
    // goes into no path here and is left out of the test.
    for (const std::string* name : {&deliverableDivision, &subdivision}) {
        if (!IsSafeFileName(*name)) {
            context_.Error("unsafe-path", survTskFile_, line,
                           "地籍調査成果情報のフォルダ名" + Quoted(*name) +
                               "は記録フォルダを指していません（空、区切り文字、\"..\"）。");
            return;
        }
    }
    const bool marker = survtsk::IsMarkerPhotoRecord(division, deliverableDivision, subdivision,
                                                     value(survtsk::kDeliverableName));
    const std::string relative = tisekiFolder_ + deliverableDivision + "/" + subdivision;
    if (marker) {
        // The areas are searched by record key. A failed search is reported, but the files are
        // still checked, as the folder itself may exist.
        const std::string key = survtsk::MakeRecordKey(division, deliverableDivision, subdivision);
        if (areas_.FindAreaNoByFolder(key) < 0) {
            context_.Error("record-folder-missing", survTskFile_, line,
                           "測量標の設置状況写真の記録フォルダ" + Quoted(key) +
                               "は、SURVEY.XMLの細部図根測量のどの測量区域の地籍調査記録フォルダ"
                               "でもありません。");
        }
    }
    RecordFolder& folder = FolderOf(relative);
    if (!folder.exists) {
        if (!folder.reported) {
            folder.reported = true;
            context_.Error("record-folder-missing", survTskFile_, line,
                           "地籍調査成果情報の記録フォルダ" + Quoted(relative) + "がありません。");
        }
        return;
    }
    if (marker) folder.markerPhotos = true;
    const std::string format = value(survtsk::kFileFormat);
    // The area code comes from the subdivision folder name. When it is empty, SerialOf accepts no
    // name, so the files of a marker photo record fail the name rule.
    const std::string areaCode = CAreaList::AreaCodeOf(subdivision);
    // Built from the resolved name, so records that spell the folder differently still meet in
    // listedAt_.
    const std::string folderKey = ToLowerAscii(folder.display);
    for (const ListedFile& file : files)
        CheckListedFile(folder, folderKey, file, format, marker, areaCode);
}

// One file can gather several findings, for example a different letter case, a wrong extension and
// a broken name rule. Only a name that is no plain file name, or a repeated listing, ends the
// checks right after its finding.
void CRecordCheck::CheckListedFile(RecordFolder& folder, const std::string& folderKey,
                                   const ListedFile& file, const std::string& format, bool marker,
                                   const std::string& areaCode) {
    const std::string& name = file.name;
    if (!IsSafeFileName(name)) {
        context_.Error("unsafe-path", survTskFile_, file.line,
                       "地籍調査成果ファイル名" + Quoted(name) +
                           "はファイル名ではありません（区切り文字、\"..\"）。");
        return;
    }
    const std::string lower = ToLowerAscii(name);
    const auto [first, isNew] = listedAt_.emplace(folderKey + "/" + lower, file.line);
    if (!isNew) {
        context_.Error("listed-twice", survTskFile_, file.line,
                       Quoted(folder.display + "/" + name) + "は" + std::to_string(first->second) +
                           "行目にも記載されています。");
        return;
    }
    // The spelled name goes in even when Find returns null: Find skips a listed link, and without
    // this CheckUnlistedFiles would report that link again as not listed.
    folder.listed.insert(name);

    const FolderEntry* entry = folder.Find(name);
    if (entry) folder.listed.insert(entry->name);
    FileStat stat;
    // After a null from Find, Lstat on the spelled name decides whether something is there after
    // all, as with a link; that case goes on to the next branch.
    if (!entry && context_.fs.Lstat(folder.path + name, stat) != 0) {
        context_.Error("listed-file-missing", survTskFile_, file.line,
                       "地籍調査成果ファイル" + Quoted(name) + "が記録フォルダ" +
                           Quoted(folder.display) + "にありません。");
    } else if (!entry || entry->type != FileType::File) {
        context_.Error("listed-file-not-regular", survTskFile_, file.line,
                       Quoted(folder.display + "/" + (entry ? entry->name : name)) +
                           "は通常のファイルではありません（フォルダ、リンクなど）。");
    } else if (entry->name != name) {
        context_.Warning("name-case", survTskFile_, file.line,
                         "地籍調査成果ファイル" + Quoted(name) + "は記録フォルダ" +
                             Quoted(folder.display) + "に大文字と小文字の異なる名前" +
                             Quoted(entry->name) + "で保存されています。");
    }
    if (!format.empty() && !EqualsIgnoreAsciiCase(SplitExtNoDot(name), format)) {
        context_.Warning("format-mismatch", survTskFile_, file.line,
                         Quoted(name) + "の拡張子が地籍調査成果ファイル形式" + Quoted(format) +
                             "と一致しません。");
    }
    if (!marker) return;
    // Works on the listed name, whether or not the file is on disk, so a missing file does not
    // open a gap in the serials too.
    if (const long serial = SerialOf(name, areaCode)) {
        folder.serials[ToUpperAscii(SplitExt(name))].push_back(serial);
    } else {
        context_.Error("name-rule", survTskFile_, file.line,
                       Quoted(name) + "は測量標の設置状況写真の名前（TF + 測量区域コード" +
                           Quoted(areaCode) + " + H1 + 3桁の連番 + 拡張子）ではありません。");
    }
}

// With area code A01 the prefix is TFA01H1. TFA01H1007.JPG has the digits 007 and gives 7;
// TFA01H10007.JPG has 0007, which Serial would write as 007, and gives 0.
long CRecordCheck::SerialOf(const std::string& name, const std::string& areaCode) {
    if (areaCode.empty()) return 0;
    const std::string prefix = "TF" + areaCode + "H1";
    if (!StartsWithIgnoreAsciiCase(name, prefix)) return 0;
    std::size_t end = prefix.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    const std::string digits = name.substr(prefix.size(), end - prefix.size());
    const std::string rest = name.substr(end);
    // Nine digits at most stay within a 32-bit long, so stol below cannot overflow.
    if (digits.size() < 3 || digits.size() > 9) return 0;
    if (!rest.empty() &&
        (rest[0] != '.' || rest.find('.', 1) != std::string::npos || rest.size() == 1))
        return 0;
    const long serial = std::stol(digits);
    // As the naming rule writes it: at least three digits, no more zeros than that takes.
    return serial > 0 && Serial(serial) == digits ? serial : 0;
}

void CRecordCheck::CheckUnlistedFiles() {
    for (const auto& [key, folder] : folders_) {
        if (!folder->exists) continue;
        std::vector<const FolderEntry*> unlisted;
        for (const FolderEntry& entry : folder->entries) {
            // Folders are passed over, while links and other special files are reported like
            // ordinary files.
            if (entry.type != FileType::Folder && !folder->listed.count(entry.name))
                unlisted.push_back(&entry);
        }
        std::sort(unlisted.begin(), unlisted.end(),
                  [](const FolderEntry* a, const FolderEntry* b) { return a->name < b->name; });
        for (const FolderEntry* entry : unlisted) {
            context_.Warning("file-not-listed", folder->display + "/" + entry->name, 0,
                             "記録フォルダにありますが、SURV_TSK.XMLに記載されていません。");
        }
    }
}

void CRecordCheck::CheckSerials() {
    for (const auto& [key, folder] : folders_) {
        if (!folder->markerPhotos) continue;
        for (auto& [extension, list] : folder->serials) {
            // Both the comparison of runs and the PDF count rely on ascending serials without
            // repeats, so the folder's lists are all put in order before the next loop.
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        // The naming rule numbers the PDF files first; every other extension counts on from
        // the last PDF serial. A run from 001 is accepted as well.
        const auto pdf = folder->serials.find(".PDF");
        // This is the number of PDF serials, which equals the last one when they run unbroken from
        // 001. After PDFs 001 to 003, base is 3 and a JPG run may start at 004 or at 001.
        const long base = pdf == folder->serials.end() ? 0 : static_cast<long>(pdf->second.size());
        for (const auto& [extension, list] : folder->serials) {
            const auto runsFrom = [&list = list](long start) {
                for (std::size_t i = 0; i < list.size(); ++i) {
                    if (list[i] != start + static_cast<long>(i)) return false;
                }
                return true;
            };
            const bool isPdf = extension == ".PDF";
            if (runsFrom(1) || (!isPdf && runsFrom(base + 1))) continue;
            // Gaps are counted from the start that fits the serials: with base 3, JPGs 005 and 007
            // start at 004 and lack 004 and 006, while 002 and 004 start at 001 and lack 001 and
            // 003.
            const long start = isPdf || list.front() <= base ? 1 : base + 1;
            std::string missing;
            int shown = 0;
            // Both n and i only move forward, and the search ends after ten missing serials, so a
            // single file numbered 999999999 costs ten steps rather than a billion. The last
            // serial is itself in the list, hence n < list.back().
            for (long n = start, i = 0; n < list.back() && shown < 10; ++n) {
                while (static_cast<std::size_t>(i) < list.size() && list[i] < n) ++i;
                if (static_cast<std::size_t>(i) < list.size() && list[i] == n) continue;
                missing += (shown++ ? "、" : "") + Serial(n);
            }
            const std::string shownExtension = extension.empty() ? "拡張子なし" : extension;
            context_.Warning("serial-gap", folder->display, 0,
                             "測量標の設置状況写真の連番（" + shownExtension +
                                 "）が途切れています: " + missing + " がありません。");
        }
    }
}

}  // namespace

// A null survTsk leaves only the area folders to look at. When the file exists but could not be
// read, nothing is known about what it lists, so unlisted files are not reported.
void CheckRecordFolders(CheckContext& context, const CAreaList& areas, const XmlDocument* survTsk,
                        bool survTskUnread, const std::string& survTskFile,
                        const std::string& tisekiFolder) {
    CRecordCheck check(context, areas, survTskFile, tisekiFolder);
    check.CheckAreas();
    if (survTsk) check.CheckRecords(*survTsk);
    if (!survTskUnread) check.CheckUnlistedFiles();
    check.CheckSerials();
}

}  // namespace orvo
