// The handlers of SURVEY.XML, the survey management file in the SURVEY folder of a medium.
//
// Element names are compared ignoring ASCII case. The owner (the media session) must not be
// null and must outlive the handler.
#pragma once

#include <string>

#include "core/xml/XmlFileHandler.h"

namespace orvo {

// Reads the survey edition and the survey areas into the owner.
//
// The walk enters SURVEY, 基礎情報, 場所情報 and 測量情報; value elements are recognised
// wherever the walk reaches them. At the end of a 場所情報 with a number (0 or more) and a
// name, the area is added or renamed (AddAreaName). At the end of a 測量情報 with a number
// and a record folder path, whose latest sub-classification begins with "細部図根測量", the
// area's folder is set (AddAreaFolder). The sub-classification is kept across 測量情報 until
// the next one replaces it. A folder path that could lead outside the medium (absolute, or
// with a ".." component) sets no folder.
//
// CheckResult is false when the owner has no survey edition or no area afterwards; what was
// handed to the owner stays there.
class CSurveyFileReader final : public CXmlFileHandler {
public:
    using CXmlFileHandler::CXmlFileHandler;

    bool CheckResult() override;
    bool OnBeginElement(XmlNode node) override;
    bool OnEndElement(XmlNode node) override;
    bool IsDescendTarget(XmlNode node) override;

    int placeAreaNo = -1;       // 測量区域番号 of the current 場所情報
    std::string placeAreaName;  // 測量区域名 of the current 場所情報
    int surveyAreaNo = -1;      // 測量区域No of the current 測量情報
    std::string subClass;       // the latest 地籍調査細区分 met; never cleared
    std::string recordFolderPath;  // 地籍調査記録フォルダパス名 of the current 測量情報
};

// Replaces the text of every 適用要領基準 directly inside SURVEY or 基礎情報 by the owner's
// GetNewSurveyEdition; nothing else changes. When the survey edition matches no record of the
// table the new edition is empty and the element is left as it is: a medium never loses its
// edition. OnBeginElement is false (the walk aborts and nothing is saved) only when the new
// text cannot be stored. CheckResult is always true.
class CSurveyFileWriter final : public CXmlFileHandler {
public:
    using CXmlFileHandler::CXmlFileHandler;

    bool CheckResult() override;
    bool OnBeginElement(XmlNode node) override;
    bool OnEndElement(XmlNode node) override;
    bool IsDescendTarget(XmlNode node) override;
};

}  // namespace orvo
