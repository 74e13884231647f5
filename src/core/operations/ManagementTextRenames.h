// The file names the conversion replaces inside the text of INDEX_D.XML and SURVEY.XML (their
// stylesheet instructions and DOCTYPEs name the renamed DTD and XSL files).
#pragma once

namespace orvo {

struct TextRename {
    const char* search;
    const char* replacement;
};

inline constexpr TextRename kIndexTextRenames[] = {{"TIND_D01.DTD", "TIND_D04.DTD"},
                                                   {"INDE_D04.XSL", "TIND_D04.XSL"}};
inline constexpr TextRename kSurveyTextRenames[] = {{"SURVEY01.XSL", "TSUR_D01.XSL"}};

}  // namespace orvo
