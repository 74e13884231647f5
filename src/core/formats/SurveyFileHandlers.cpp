/*
 * Passes the survey edition and the areas from the XML to the owner, and in a second handler puts
 * a new edition back. The reader hands over the edition at once but holds area values until their
 * enclosing element ends. An area's name and folder come from different elements and are tied
 * together by the area number. The writer keeps no values between calls.
 */
#include "core/formats/SurveyFileHandlers.h"

#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/formats/ValueInteger.h"
#include "core/model/MediaSession.h"

namespace orvo {
namespace {

constexpr char kEditionElement[] = "適用要領基準";
constexpr char kDetailControlPointSurvey[] = "細部図根測量";

}  // namespace

bool CSurveyFileReader::CheckResult() {
    return !owner->GetSurveyEdition().empty() && owner->GetAreaCount() > 0;
}

bool CSurveyFileReader::OnBeginElement(XmlNode node) {
    if (node.NameIs(kEditionElement)) {
        owner->SetSurveyEdition(node.Text());
    } else if (node.NameIs("測量区域番号")) {
        // A value without digits reads as 0 and so counts as area 0; only a missing element leaves
        // -1.
        placeAreaNo = IntegerOfValue(node.Text());
    } else if (node.NameIs("測量区域名")) {
        placeAreaName = node.Text();
    } else if (node.NameIs("測量区域No")) {
        surveyAreaNo = IntegerOfValue(node.Text());
    } else if (node.NameIs("地籍調査細区分")) {
        subClass = node.Text();
    } else if (node.NameIs("地籍調査記録フォルダパス名")) {
        recordFolderPath = node.Text();
    }
    return true;
}

bool CSurveyFileReader::OnEndElement(XmlNode node) {
    if (node.NameIs("場所情報")) {
        if (placeAreaNo >= 0 && !placeAreaName.empty())
            owner->AddAreaName(placeAreaNo, placeAreaName);
        // Reset even when nothing was added, so an incomplete block cannot lend its number or name
        // to the next.
        placeAreaNo = -1;
        placeAreaName.clear();
    } else if (node.NameIs("測量情報")) {
        // A prefix as long as the sub-classification name: further text may follow it.
        if (surveyAreaNo >= 0 && !recordFolderPath.empty() &&
            StartsWithIgnoreAsciiCase(subClass, kDetailControlPointSurvey) &&
            IsSafeRelativePath(recordFolderPath))
            owner->AddAreaFolder(surveyAreaNo, recordFolderPath);
        surveyAreaNo = -1;
        recordFolderPath.clear();
    }
    return true;
}

bool CSurveyFileReader::IsDescendTarget(XmlNode node) {
    return node.NameIs("SURVEY") || node.NameIs("基礎情報") || node.NameIs("場所情報") ||
           node.NameIs("測量情報");
}

bool CSurveyFileWriter::CheckResult() {
    return true;
}

bool CSurveyFileWriter::OnBeginElement(XmlNode node) {
    if (!node.NameIs(kEditionElement)) return true;
    const std::string edition = owner->GetNewSurveyEdition();
    if (edition.empty()) return true;  // unknown edition: keep what the medium says
    return node.SetText(edition);
}

bool CSurveyFileWriter::OnEndElement(XmlNode) {
    return true;
}

bool CSurveyFileWriter::IsDescendTarget(XmlNode node) {
    // Area and survey blocks are not entered, so an edition element inside one stays unchanged.
    return node.NameIs("SURVEY") || node.NameIs("基礎情報");
}

}  // namespace orvo
