/*
 * Pins the edition lookups: which strings count as cadastral, which edition an index edition is
 * converted to, and how two editions compare.
 */
#include <gtest/gtest.h>

#include "core/model/GuidelineTable.h"

namespace orvo {
namespace {

TEST(GuidelineTable, EditionLookupFoldsAsciiOnly) {
    EXPECT_TRUE(IsCadastralEdition("地籍201704-01"));
    EXPECT_FALSE(IsCadastralEdition("山村201604-01"));
    EXPECT_FALSE(IsCadastralEdition(""));
    EXPECT_EQ("土木201603-01", NewEditionFor(IndexGuidelineTable(), "土木200805-01"));
    EXPECT_EQ("土木201603-01", NewEditionFor(IndexGuidelineTable(), "土木201603-01"));
    // An edition without an entry gives an empty string, not the input.
    EXPECT_EQ("", NewEditionFor(IndexGuidelineTable(), "土木201503-01"));
    EXPECT_TRUE(EditionEquals("ab201604-01", "AB201604-01"));
    // Full-width letters are not folded.
    EXPECT_FALSE(EditionEquals("ａ", "Ａ"));
}

}  // namespace
}  // namespace orvo
