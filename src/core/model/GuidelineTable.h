// The guideline conversion tables: which edition of the delivery guideline becomes which.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvo {

struct EditionRecord {
    unsigned char notCadastral;  // 0: the cadastral survey guideline (地籍調査)
    const char* oldEdition;      // edition of media made under the 2016 guideline
    const char* newEdition;      // edition the conversion writes
};

// Survey guideline conversion table (SURVEY.XML), four records in lookup order.
std::span<const EditionRecord> SurveyGuidelineTable();
// Index guideline conversion table (INDEX_D.XML), one record.
std::span<const EditionRecord> IndexGuidelineTable();

// Editions compare byte by byte with ASCII letters folded.
bool EditionEquals(std::string_view a, std::string_view b);

// The first record whose old or new edition equals `edition`, or null.
const EditionRecord* FindEditionRecord(std::span<const EditionRecord> table,
                                       std::string_view edition);

// The new edition for `edition` from `table`, or empty when no record matches.
std::string NewEditionFor(std::span<const EditionRecord> table, std::string_view edition);

// True when a survey table record matches and it is the cadastral guideline's.
bool IsCadastralEdition(std::string_view edition);

}  // namespace orvo
