#include <gtest/gtest.h>

#include "core/base/AsciiCase.h"

namespace orvo {
namespace {

TEST(AsciiCase, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase("INDEX_D.XML", "index_d.xml"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("INDEX_D.XML", "index_d.xm"));
    // Full-width letters are not ASCII: they compare exactly.
    EXPECT_FALSE(EqualsIgnoreAsciiCase("ＡＢ", "ａｂ"));
    EXPECT_TRUE(EqualsIgnoreAsciiCase("測量Ａb", "測量ＡB"));
    EXPECT_EQ("survey/測量abc", ToLowerAscii("SURVEY/測量AbC"));
    EXPECT_TRUE(StartsWithIgnoreAsciiCase("F1PROC_12", "f1proc_"));
    EXPECT_FALSE(StartsWithIgnoreAsciiCase("F1", "f1proc_"));

    // Sorting: "10 : x" before "2 : x"; bytes above 0x7F after ASCII; prefix first.
    EXPECT_LT(CompareIgnoreAsciiCase("10 : x", "2 : x"), 0);
    EXPECT_EQ(0, CompareIgnoreAsciiCase("Abc", "aBC"));
    EXPECT_GT(CompareIgnoreAsciiCase("測", "z"), 0);
    EXPECT_LT(CompareIgnoreAsciiCase("ab", "ABC"), 0);
    EXPECT_LT(CompareIgnoreAsciiCase("_", "A"), 0);  // letters fold to lower case: 0x5F < 'a'
}

}  // namespace
}  // namespace orvo
