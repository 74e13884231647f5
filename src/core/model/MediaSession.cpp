/*
 * Answers the session's queries that take more than a forwarded call. Replacement editions and the
 * media state are worked out from the stored edition strings and the area list at each call, so a
 * changed edition shows at once and nothing needs refreshing.
 */
#include "core/model/MediaSession.h"

#include "core/base/PathOps.h"
#include "core/model/GuidelineTable.h"

namespace orvo {

CMediaSession::CMediaSession(IFileSystem& fs, IPrompt& prompt, std::string workFolder)
    : fs_(&fs), prompt_(prompt), fileOps_(fs, prompt, std::move(workFolder)) {}

void CMediaSession::SetFolderPath(const std::string& folder) {
    folderPath_ = NormalizeFolderPath(folder);
}

std::string CMediaSession::GetNewIndexEdition() const {
    return NewEditionFor(IndexGuidelineTable(), indexEdition_);
}

std::string CMediaSession::GetNewSurveyEdition() const {
    return NewEditionFor(SurveyGuidelineTable(), surveyEdition_);
}

bool CMediaSession::GetAreaInfo(int areaNo, std::string& code, std::string& name,
                                std::string& folderPath) const {
    const CAreaData* area = areas_.FindArea(areaNo);
    if (!area) return false;
    code = area->areaCode;
    name = area->areaName;
    folderPath = area->recordFolderPath;
    return true;
}

int CMediaSession::SelectedAreaNo() const {
    const int index = areas_.selectedIndex();
    // The index is tested before At is called, because a negative index means no selection and is
    // not a position in the list.
    return index < 0 ? -1 : areas_.At(index).areaNo;
}

MediaState CMediaSession::State() const {
    return ComputeMediaState(surveyEdition_, areas_.GetAreaCount());
}

}  // namespace orvo
