// Reader of SURV_TSK.XML, the cadastral deliverables management file.
//
// For every file of a marker photo record (MarkerPhotoRecord.h) whose record key names a
// survey area of the owner and which exists on the medium, the reader adds a deliverable entry,
// marked for registration, to the owner's deliverable list (CMediaSession::AddDeliverable), in
// document order. Other records, records without files and records of no known area add
// nothing. Run it with ReadXmlFile or StreamXmlFile (at the document element it looks at the
// name only); the owner's areas must be loaded and its deliverable list emptied first.
//
// A file lies at <folder of SURV_TSK.XML><deliverable division>/<subdivision>/<file name>.
// Names are resolved ignoring ASCII case (the medium was made on a case-insensitive file
// system) and the entry gets the path as it exists on disk. When the owner keeps the rows'
// files (CMediaSession::keepsRowFiles), each file found is looked at on another thread while
// the walk goes on (CStatBehind), and KeepLoadedFiles gives what the file system told of them
// to the owner's loaded files. Folder
// and file names that could lead outside the medium (a separator, "..", an absolute path) add no
// entry. Each record folder is listed once per read, however many files name it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/names/MediaPath.h"
#include "core/sys/StatBehind.h"
#include "core/xml/XmlFileHandler.h"

namespace orvo {

class CSurvTskFileReader final : public CXmlFileHandler {
public:
    // One file of the record being read.
    struct FILEINFO {
        std::string fileName;
        std::string subtitle;  // may be empty
    };

    // `owner` must not be null for the walk to succeed; `path` is the full path of
    // SURV_TSK.XML.
    CSurvTskFileReader(CMediaSession* owner, std::string path);

    // True when the owner's deliverable list holds at least one entry.
    bool CheckResult() override;
    // Appends what the file system told of the files of the rows added so far to the owner's
    // loaded files, row by row; waits for it. Call after the walk, however it ended.
    void KeepLoadedFiles();
    // Stores the value of the six value elements. False only without an owner.
    bool OnBeginElement(XmlNode node) override;
    // Completes a 成果ファイル情報 or a 地籍調査成果情報. False only without an owner.
    bool OnEndElement(XmlNode node) override;
    // True for SURV_DATA, 地籍調査成果情報 and 成果ファイル情報.
    bool IsDescendTarget(XmlNode node) override;

    // Values of the record being read; emptied at the end of every record.
    std::string divisionFolder;
    std::string deliverableDivisionFolder;
    std::string subdivisionFolder;
    std::string deliverableName;
    // Values of the current 成果ファイル情報; emptied at its end.
    std::string fileName;
    std::string subtitle;
    std::vector<FILEINFO> files;

private:
    void EndFileInfo();
    void EndRecord();
    void ResetRecord();
    void AddByName(const CFolderIndex& index, int areaNo, const FILEINFO& file);
    // Adds the entry of a file found on the medium and keeps the file among the loaded ones.
    void AddFound(const std::string& filePath, const FileStat& st, int areaNo,
                  const FILEINFO& file);
    // The listing of a record folder relative to the folder of SURV_TSK.XML, made on first use.
    const CFolderIndex& FolderIndexFor(const std::string& relativeFolder);

    std::string baseFolder_;  // folder of SURV_TSK.XML, ending in "/"
    std::map<std::string, CFolderIndex> folderIndexes_;
    std::set<std::string> unreadable_;    // record folders reported as unreadable
    std::optional<CStatBehind> looking_;  // the files found, when the owner keeps them
};

}  // namespace orvo
