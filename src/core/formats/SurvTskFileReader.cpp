#include "core/formats/SurvTskFileReader.h"

#include <cerrno>
#include <utility>

#include "core/base/PathOps.h"
#include "core/formats/MarkerPhotoRecord.h"
#include "core/model/MediaSession.h"

namespace orvo {

using namespace survtsk;

CSurvTskFileReader::CSurvTskFileReader(CMediaSession* owner, std::string path)
    : CXmlFileHandler(owner, std::move(path)),
      baseFolder_(NormalizeFolderPath(SplitFolder(this->path))) {
    if (owner && owner->keepsRowFiles()) looking_.emplace(owner->fs());
}

void CSurvTskFileReader::KeepLoadedFiles() {
    if (!looking_) return;
    std::vector<FileStat> stats = looking_->Take();
    std::vector<FileStat>& kept = owner->loadedFiles().deliverables;
    if (kept.empty()) {
        kept = std::move(stats);
    } else {
        kept.insert(kept.end(), stats.begin(), stats.end());
    }
}

bool CSurvTskFileReader::CheckResult() {
    return owner && owner->GetDeliverableCount() > 0;
}

bool CSurvTskFileReader::OnBeginElement(XmlNode node) {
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
    else if (node.NameIs(kFileName))
        field = &fileName;
    else if (node.NameIs(kFileSubtitle))
        field = &subtitle;
    if (field) *field = node.Text();
    return true;
}

bool CSurvTskFileReader::OnEndElement(XmlNode node) {
    if (!owner) return false;
    if (node.NameIs(kFileInfo))
        EndFileInfo();
    else if (node.NameIs(kRecord))
        EndRecord();
    return true;
}

bool CSurvTskFileReader::IsDescendTarget(XmlNode node) {
    return node.NameIs(kSurvData) || node.NameIs(kRecord) || node.NameIs(kFileInfo);
}

void CSurvTskFileReader::EndFileInfo() {
    // A file element without a name adds nothing, but its subtitle is still cleared below, or it
    // would pass to the next file.
    if (!fileName.empty()) files.push_back(FILEINFO{fileName, subtitle});
    fileName.clear();
    subtitle.clear();
}

void CSurvTskFileReader::EndRecord() {
    const bool usable = !files.empty() &&
                        IsMarkerPhotoRecord(divisionFolder, deliverableDivisionFolder,
                                            subdivisionFolder, deliverableName) &&
                        IsSafeFileName(divisionFolder) &&
                        IsSafeFileName(deliverableDivisionFolder) &&
                        IsSafeFileName(subdivisionFolder);
    const int areaNo = usable ? owner->FindAreaNoByFolder(MakeRecordKey(
                                    divisionFolder, deliverableDivisionFolder, subdivisionFolder))
                              : -1;
    if (areaNo >= 0) {
        const CFolderIndex& index =
            FolderIndexFor(deliverableDivisionFolder + "/" + subdivisionFolder);
        for (const FILEINFO& file : files) {
            if (!IsSafeFileName(file.fileName)) continue;
            if (index.error() != 0) {
                AddByName(index, areaNo, file);
                continue;
            }
            const CFolderIndex::Lookup look = index.Look(file.fileName);
            if (look.found.empty()) continue;
            std::string filePath = index.folder();
            filePath += look.found;
            // A regular file in the listing needs no stat here (its identity is taken on
            // another thread meanwhile); an entry the listing gave no type is looked at.
            // Find never names a link, and folders are not files.
            FileStat st;
            if (look.foundType != FileType::File &&
                (owner->fs().Stat(filePath, st) != 0 || st.type != FileType::File))
                continue;
            AddFound(filePath, st, areaNo, file);
        }
    }
    ResetRecord();
}

// A folder that cannot be listed (read permission withheld, say) is looked into name by
// name, as spelled in the record: a no-follow stat of each. When even that fails, the folder
// is reported once instead of its files counting as missing.
void CSurvTskFileReader::AddByName(const CFolderIndex& index, int areaNo, const FILEINFO& file) {
    const std::string filePath = index.folder() + file.fileName;
    FileStat st;
    const int err = owner->fs().Lstat(filePath, st);
    if (err == 0) {
        if (st.type == FileType::File) AddFound(filePath, st, areaNo, file);
        return;
    }
    if (err == ENOENT || err == ENOTDIR || !unreadable_.insert(index.folder()).second) return;
    owner->AddLoadProblem({LoadProblem::Kind::FolderUnreadable, index.folder(), index.error()});
}

void CSurvTskFileReader::AddFound(const std::string& filePath, const FileStat& st, int areaNo,
                                  const FILEINFO& file) {
    owner->AddDeliverable(filePath, areaNo, file.fileName, file.subtitle);
    if (looking_) looking_->Add(filePath, st);
}

void CSurvTskFileReader::ResetRecord() {
    divisionFolder.clear();
    deliverableDivisionFolder.clear();
    subdivisionFolder.clear();
    deliverableName.clear();
    fileName.clear();
    subtitle.clear();
    files.clear();
}

const CFolderIndex& CSurvTskFileReader::FolderIndexFor(const std::string& relativeFolder) {
    auto it = folderIndexes_.find(relativeFolder);
    if (it == folderIndexes_.end()) {
        IFileSystem& fs = owner->fs();
        // The index is built inside the map node, so the returned reference stays valid when later
        // folders are added.
        it = folderIndexes_
                 .try_emplace(relativeFolder, fs, ResolveMediaPath(fs, baseFolder_, relativeFolder))
                 .first;
    }
    return it->second;
}

}  // namespace orvo
