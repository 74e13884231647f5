// The fixed names of a medium as they are on disk (each found ignoring letter case where the
// exact one is missing), resolved once for the check before a conversion and for its steps:
// nothing is looked up ignoring letter case while the steps run.
#pragma once

#include <string>

namespace orvo {

class IFileSystem;

struct MediumLayout {
    std::string root;                             // ends in "/"
    std::string index, oldDtd, dtd, oldIndexXsl;  // INDEX_D.XML, TIND_D01.DTD, TIND_D04.DTD,
                                                  // INDE_D04.XSL
    std::string survey;                           // ends in "/"
    std::string surveyXml, oldSurveyXsl;          // SURVEY.XML, SURVEY01.XSL
    std::string tiseki;                           // ends in "/"; "" but for a cadastral medium
    std::string survTsk;                          // "" but for a cadastral medium
};

// The layout of the medium at `root`; TISEKI and SURV_TSK.XML only when `cadastral` (a medium
// of another edition keeps its TISEKI folder as it is, unlooked at).
MediumLayout ResolveMediumLayout(IFileSystem& fs, const std::string& root, bool cadastral);
// The parts below a SURVEY folder, and below a TISEKI folder, of `layout`.
void ResolveSurveyLayout(IFileSystem& fs, const std::string& folder, bool cadastral,
                         MediumLayout& layout);
void ResolveTisekiLayout(IFileSystem& fs, const std::string& folder, MediumLayout& layout);

}  // namespace orvo
