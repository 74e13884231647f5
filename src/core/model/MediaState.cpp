/*
 * Derives everything a front end shows about a medium from the survey edition and the area count,
 * keeping nothing between calls. The edition lookup comes first, and an edition without a record
 * returns early with both operations disabled.
 */
#include "core/model/MediaState.h"

#include "core/model/GuidelineTable.h"

namespace orvo {

MediaState ComputeMediaState(const std::string& surveyEdition, int areaCount) {
    MediaState state;
    const EditionRecord* record = FindEditionRecord(SurveyGuidelineTable(), surveyEdition);
    if (!record) {
        // An empty edition means nothing is loaded, so the default NoMedium state goes back with
        // empty texts.
        if (surveyEdition.empty()) return state;
        state.kind = MediaKind::Unsupported;
        state.guidelineText = "＞非対応の納品媒体「" + surveyEdition + "」です。";
        return state;
    }
    if (EditionEquals(surveyEdition, record->oldEdition)) {
        state.kind = MediaKind::Convertible;
        state.guidelineText = std::string("＞納品媒体の状態は「") + record->oldEdition +
                              "」です。「" + record->newEdition + "」への変換を行います。";
    } else {
        state.kind = MediaKind::AlreadyConverted;
        state.guidelineText =
            std::string("＞納品媒体は既に「") + record->newEdition + "」に変換されています。";
    }
    // Set for both kinds that have a record, so an already converted medium can be converted
    // again.
    state.convertEnabled = true;
    if (record->notCadastral) {
        state.registrationText = "＞地籍調査の要領ではないため、成果の追加・削除はできません。";
    } else if (areaCount > 0) {
        state.registrationText = "＞測量標の設置状況写真の成果の追加・削除が可能です。";
        state.registrationEnabled = true;
    } else {
        state.registrationText =
            "＞地籍調査の要領ですが、細部図根測量の成果が登録されていないため、成果の追加・"
            "削除はできません。";
    }
    return state;
}

}  // namespace orvo
