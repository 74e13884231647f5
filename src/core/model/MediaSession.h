// The media session: owner of everything loaded from one delivery medium.
//
// It holds the medium's folder path, the index and survey editions, the survey area list
// and the deliverable list, and offers the owner operations that the XML handlers call
// while they walk a file. Front ends (the window, the command-line tool) own one session
// per medium and only show and forward; every rule of the media lives here and below.
//
// The session does not own the file system or the prompt it is given; both must outlive it.
// It is not copyable: handlers and front ends hold references to it.
#pragma once

#include <string>
#include <vector>

#include "core/fileops/FileOps.h"
#include "core/model/AreaList.h"
#include "core/model/DeliverableList.h"
#include "core/model/LoadedFiles.h"
#include "core/model/MediaState.h"

namespace orvo {

class IFileSystem;
class IPrompt;

// Something loading could not read, kept so the front ends can say so and the conversion can
// refuse to drop what it could not see.
struct LoadProblem {
    enum class Kind {
        FileTooLarge,      // a management file above the XML size limit
        FolderUnreadable,  // a record folder neither listed nor looked into name by name
    };
    Kind kind;
    std::string path;  // absolute
    int error = 0;     // errno, for FolderUnreadable
};

class CMediaSession {
public:
    CMediaSession(IFileSystem& fs, IPrompt& prompt, std::string workFolder = {});
    CMediaSession(const CMediaSession&) = delete;
    CMediaSession& operator=(const CMediaSession&) = delete;

    IFileSystem& fs() const { return *fs_; }
    // Replaces the file system of the session and its file operations, e.g. with one that
    // journals the changes of a conversion.
    void SetFileSystem(IFileSystem& fs) {
        fs_ = &fs;
        fileOps_.SetFileSystem(fs);
    }
    IPrompt& prompt() const { return prompt_; }
    // File operations with retry prompts, on this session's file system and prompt.
    CFileOps& fileOps() { return fileOps_; }
    // The work folder path ending in "/", or empty when there is none.
    const std::string& workFolder() const { return fileOps_.workFolder(); }

    // The delivery media folder, ending in "/" (or empty).
    const std::string& folderPath() const { return folderPath_; }
    void SetFolderPath(const std::string& folder);

    // Editions.
    void SetIndexEdition(const std::string& edition) { indexEdition_ = edition; }
    const std::string& GetIndexEdition() const { return indexEdition_; }
    // The edition INDEX_D.XML must get; empty when the index edition matches no record.
    std::string GetNewIndexEdition() const;
    void SetSurveyEdition(const std::string& edition) { surveyEdition_ = edition; }
    const std::string& GetSurveyEdition() const { return surveyEdition_; }
    // The edition SURVEY.XML must get; empty when the survey edition matches no record.
    std::string GetNewSurveyEdition() const;

    // Survey areas.
    void AddAreaName(int areaNo, const std::string& name) { areas_.AddAreaName(areaNo, name); }
    void AddAreaFolder(int areaNo, const std::string& folderPath) {
        areas_.AddAreaFolder(areaNo, folderPath);
    }
    int GetAreaCount() const { return areas_.GetAreaCount(); }
    int FindAreaIndex(int areaNo) const { return areas_.FindAreaIndex(areaNo); }
    int FindAreaNoByFolder(const std::string& folder) const {
        return areas_.FindAreaNoByFolder(folder);
    }
    // Copies the first area's code, name and folder; false (outputs untouched) when none.
    bool GetAreaInfo(int areaNo, std::string& code, std::string& name,
                     std::string& folderPath) const;
    void ClearAreas() { areas_.ClearAreas(); }
    void DropAreasWithoutRecordFolder() { areas_.DropAreasWithoutRecordFolder(); }
    const CAreaList& areas() const { return areas_; }
    // The area combo box's selection (index into areas(), or -1).
    int selectedAreaIndex() const { return areas_.selectedIndex(); }
    void SelectArea(int index) { areas_.Select(index); }
    // areaNo of the selected area, or -1 when none is selected.
    int SelectedAreaNo() const;

    // Deliverables. The editing operations ignore rows out of range.
    void AddDeliverable(const std::string& sourcePath, int areaNo,
                        const std::string& registeredName, const std::string& subtitle) {
        deliverables_.AddDeliverable(sourcePath, areaNo, registeredName, subtitle);
    }
    void ReserveDeliverables(std::size_t rows) { deliverables_.Reserve(rows); }
    int GetDeliverableCount() const { return deliverables_.GetDeliverableCount(); }
    const SEIKAITEM& GetDeliverable(int row) const { return deliverables_.GetDeliverable(row); }
    const CDeliverableList& deliverables() const { return deliverables_; }
    void SetMark(const std::vector<int>& rows, bool value) { deliverables_.SetMark(rows, value); }
    void ToggleMark(int row) { deliverables_.ToggleMark(row); }
    void AssignArea(const std::vector<int>& rows, int areaNo) {
        deliverables_.AssignArea(rows, areaNo);
    }
    void SetSubtitle(int row, const std::string& text) { deliverables_.SetSubtitle(row, text); }
    void SetDeliverableSourcePath(int row, const std::string& path) {
        deliverables_.SetSourcePath(row, path);
    }
    // See CDeliverableList::KeepSourcePaths.
    void KeepDeliverableSourcePaths() { deliverables_.KeepSourcePaths(); }
    void RestoreDeliverableSourcePaths() { deliverables_.RestoreSourcePaths(); }
    void ForgetDeliverableSourcePaths() { deliverables_.ForgetSourcePaths(); }
    // Also drops what loading kept of the rows' files (loadedFiles().deliverables).
    void ClearDeliverables() {
        deliverables_.ClearDeliverables();
        loadedFiles_.deliverables.clear();
    }

    void AddLoadProblem(LoadProblem problem) { loadProblems_.push_back(std::move(problem)); }
    void ClearLoadProblems() { loadProblems_.clear(); }
    const std::vector<LoadProblem>& loadProblems() const { return loadProblems_; }

    // The files loading read, as it found them; loading sets them.
    LoadedFiles& loadedFiles() { return loadedFiles_; }
    // Whether loading takes the identity of each row's file (loadedFiles().deliverables),
    // which a conversion later compares with the medium: on unless turned off. A front end
    // that only shows a medium turns it off and saves a stat a photograph.
    void SetKeepRowFiles(bool keep) { keepRowFiles_ = keep; }
    bool keepsRowFiles() const { return keepRowFiles_; }
    const LoadedFiles& loadedFiles() const { return loadedFiles_; }
    void ClearLoadedFiles() { loadedFiles_ = LoadedFiles{}; }

    // Recomputes the registered names; returns the rows whose name changed.
    std::vector<int> RebuildRegisteredNames() {
        return deliverables_.RebuildRegisteredNames(areas_);
    }

    // The media state computed from the survey edition and the area count.
    MediaState State() const;

private:
    IFileSystem* fs_;
    IPrompt& prompt_;
    CFileOps fileOps_;
    std::string folderPath_;
    std::string indexEdition_;
    std::string surveyEdition_;
    CAreaList areas_;
    CDeliverableList deliverables_;
    std::vector<LoadProblem> loadProblems_;
    LoadedFiles loadedFiles_;
    bool keepRowFiles_ = true;
};

}  // namespace orvo
