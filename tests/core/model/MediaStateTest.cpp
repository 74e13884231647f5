/*
 * Runs ComputeMediaState over a table of survey editions and area counts and compares the kind,
 * both message texts and both enable flags. The expected texts come from the constants and helpers
 * ahead of the table, so a change of wording is made in one place. A failed comparison does not
 * stop the loop, so one run shows each row that differs.
 */
#include <gtest/gtest.h>

#include "core/model/MediaState.h"

namespace orvo {
namespace {

const char* const kEditable = "＞測量標の設置状況写真の成果の追加・削除が可能です。";
const char* const kNoDetail =
    "＞地籍調査の要領ですが、細部図根測量の成果が登録されていないため、成果の追加・削除はできません"
    "。";
const char* const kNotCadastral = "＞地籍調査の要領ではないため、成果の追加・削除はできません。";

std::string Converting(const std::string& from, const std::string& to) {
    return "＞納品媒体の状態は「" + from + "」です。「" + to + "」への変換を行います。";
}
std::string Converted(const std::string& edition) {
    return "＞納品媒体は既に「" + edition + "」に変換されています。";
}

struct StateCase {
    std::string edition;
    // The rows differ by zero or more: 地籍201604-01 with 2 areas allows registration, while with 0
    // it gets kNoDetail. The edition counts first, since 山村201604-01 with 0 areas gets
    // kNotCadastral.
    int areas;
    MediaKind kind;
    std::string guideline;
    std::string registration;
    // Stays true for AlreadyConverted, so a converted medium can be converted again; it is false
    // for NoMedium and Unsupported.
    bool convert;
    bool registrationEnabled;
};

TEST(MediaState, EveryRowOfTheStateTable) {
    const StateCase cases[] = {
        {"地籍201604-01", 2, MediaKind::Convertible, Converting("地籍201604-01", "地籍201704-01"),
         kEditable, true, true},
        {"地籍201604-01", 0, MediaKind::Convertible, Converting("地籍201604-01", "地籍201704-01"),
         kNoDetail, true, false},
        {"地籍201704-01", 1, MediaKind::AlreadyConverted, Converted("地籍201704-01"), kEditable,
         true, true},
        {"地籍201704-01", 0, MediaKind::AlreadyConverted, Converted("地籍201704-01"), kNoDetail,
         true, false},
        {"都市201604-01", 3, MediaKind::Convertible, Converting("都市201604-01", "都市201704-01"),
         kNotCadastral, true, false},
        {"山村201604-01", 0, MediaKind::Convertible, Converting("山村201604-01", "山村201704-01"),
         kNotCadastral, true, false},
        {"被災201610-01", 1, MediaKind::Convertible, Converting("被災201610-01", "被災201704-01"),
         kNotCadastral, true, false},
        {"都市201704-01", 1, MediaKind::AlreadyConverted, Converted("都市201704-01"), kNotCadastral,
         true, false},
        {"被災201704-01", 0, MediaKind::AlreadyConverted, Converted("被災201704-01"), kNotCadastral,
         true, false},
        {"", 3, MediaKind::NoMedium, "", "", false, false},
        {"地籍201504-01", 3, MediaKind::Unsupported, "＞非対応の納品媒体「地籍201504-01」です。",
         "", false, false},
        {"被災201604-01", 0, MediaKind::Unsupported, "＞非対応の納品媒体「被災201604-01」です。",
         "", false, false},
    };
    for (const StateCase& c : cases) {
        // The area count is needed here because 地籍201604-01 and 地籍201704-01 each have two rows.
        SCOPED_TRACE(c.edition + " areas=" + std::to_string(c.areas));
        const MediaState s = ComputeMediaState(c.edition, c.areas);
        EXPECT_EQ(c.kind, s.kind);
        EXPECT_EQ(c.guideline, s.guidelineText);
        EXPECT_EQ(c.registration, s.registrationText);
        EXPECT_EQ(c.convert, s.convertEnabled);
        EXPECT_EQ(c.registrationEnabled, s.registrationEnabled);
    }
}

}  // namespace
}  // namespace orvo
