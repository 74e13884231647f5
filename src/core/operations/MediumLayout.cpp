/*
 * Builds each on-disk path from the folder resolved one level above it, going from the root to
 * SURVEY and from there to TISEKI, so a folder spelled "survey" on disk is already in the prefix
 * when SURVEY.XML is looked up.
 */
#include "core/operations/MediumLayout.h"

#include "core/base/PathOps.h"
#include "core/names/MediaPath.h"

namespace orvo {

void ResolveTisekiLayout(IFileSystem& fs, const std::string& folder, MediumLayout& layout) {
    layout.tiseki = NormalizeFolderPath(folder);
    layout.survTsk = ResolveFileName(fs, layout.tiseki + "SURV_TSK.XML");
}

void ResolveSurveyLayout(IFileSystem& fs, const std::string& folder, bool cadastral,
                         MediumLayout& layout) {
    layout.survey = NormalizeFolderPath(folder);
    layout.surveyXml = ResolveFileName(fs, layout.survey + "SURVEY.XML");
    layout.oldSurveyXsl = ResolveFileName(fs, layout.survey + "SURVEY01.XSL");
    // When not cadastral, tiseki and survTsk are left as the caller passed them; they are empty
    // after ResolveMediumLayout because it starts from a fresh layout.
    if (cadastral) ResolveTisekiLayout(fs, ResolveFileName(fs, layout.survey + "TISEKI"), layout);
}

MediumLayout ResolveMediumLayout(IFileSystem& fs, const std::string& root, bool cadastral) {
    MediumLayout layout;
    layout.root = NormalizeFolderPath(root);
    layout.index = ResolveFileName(fs, layout.root + "INDEX_D.XML");
    layout.oldDtd = ResolveFileName(fs, layout.root + "TIND_D01.DTD");
    layout.dtd = ResolveFileName(fs, layout.root + "TIND_D04.DTD");
    layout.oldIndexXsl = ResolveFileName(fs, layout.root + "INDE_D04.XSL");
    ResolveSurveyLayout(fs, ResolveFileName(fs, layout.root + "SURVEY"), cadastral, layout);
    return layout;
}

}  // namespace orvo
