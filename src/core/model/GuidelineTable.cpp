/*
 * Answers edition lookups from two fixed tables by a linear search that ignores ASCII case. A
 * record matches on its old or its new edition, so converting an already converted edition gives
 * the same text back.
 */
#include "core/model/GuidelineTable.h"

#include "core/base/AsciiCase.h"

namespace orvo {
namespace {

constexpr EditionRecord kSurveyTable[] = {
    {0, "地籍201604-01", "地籍201704-01"},
    {1, "都市201604-01", "都市201704-01"},
    {1, "山村201604-01", "山村201704-01"},
    {1, "被災201610-01", "被災201704-01"},
};

constexpr EditionRecord kIndexTable[] = {
    {0, "土木200805-01", "土木201603-01"},
};

}  // namespace

std::span<const EditionRecord> SurveyGuidelineTable() {
    return kSurveyTable;
}
std::span<const EditionRecord> IndexGuidelineTable() {
    return kIndexTable;
}

bool EditionEquals(std::string_view a, std::string_view b) {
    return EqualsIgnoreAsciiCase(a, b);
}

const EditionRecord* FindEditionRecord(std::span<const EditionRecord> table,
                                       std::string_view edition) {
    for (const EditionRecord& record : table) {
        if (EditionEquals(edition, record.oldEdition) || EditionEquals(edition, record.newEdition))
            return &record;
    }
    return nullptr;
}

// For example, "被災201610-01" and "被災201704-01" both give "被災201704-01" from the survey table.
std::string NewEditionFor(std::span<const EditionRecord> table, std::string_view edition) {
    const EditionRecord* record = FindEditionRecord(table, edition);
    return record ? record->newEdition : std::string();
}

// An edition missing from the survey table also gives false, so false alone doesn't prove a known
// non-cadastral edition.
bool IsCadastralEdition(std::string_view edition) {
    const EditionRecord* record = FindEditionRecord(SurveyGuidelineTable(), edition);
    return record && record->notCadastral == 0;
}

}  // namespace orvo
