/*
 * Checks how CAreaList orders, renames, finds and drops areas, and how it takes an area code from
 * a folder path.
 */
#include <gtest/gtest.h>

#include "core/model/AreaList.h"

namespace orvo {
namespace {

TEST(AreaList, SortedComboOrderRenameInPlaceAndLookups) {
    CAreaList areas;
    areas.AddAreaFolder(3, "SURVEY/TISEKI/WORK/F1PROC_3");  // "3 : " before its name
    areas.AddAreaName(2, "乙");
    areas.AddAreaName(10, "甲");
    areas.AddAreaName(3, "丙");  // renamed in place
    areas.AddAreaName(2, "丁");  // a second 場所情報 of the same number
    ASSERT_EQ(3, areas.GetAreaCount());
    // Items sort as text, so "10" comes before "2".
    EXPECT_EQ("10 : 甲", CAreaList::ItemText(areas.At(0)));
    EXPECT_EQ("2 : 丁", CAreaList::ItemText(areas.At(1)));
    EXPECT_EQ("3 : 丙", CAreaList::ItemText(areas.At(2)));
    EXPECT_EQ("3", areas.At(2).areaCode);
    EXPECT_EQ(3, areas.FindAreaNoByFolder("survey/tiseki/work/f1proc_3"));
    EXPECT_EQ(-1, areas.FindAreaNoByFolder("SURVEY/TISEKI/WORK/F1PROC_4"));

    // Only area 3 was given a folder, so 2 and 10 go.
    areas.DropAreasWithoutRecordFolder();
    ASSERT_EQ(1, areas.GetAreaCount());
    EXPECT_EQ(0, areas.selectedIndex());
    EXPECT_EQ(3, areas.At(0).areaNo);
}

TEST(AreaList, AreaCodeIsTheLastWholeCharacter) {
    EXPECT_EQ("7", CAreaList::AreaCodeOf("SURVEY/TISEKI/WORK/F1PROC_7"));
    // This character takes several bytes in UTF-8; cutting off the last byte would split it.
    EXPECT_EQ("甲", CAreaList::AreaCodeOf("SURVEY/TISEKI/WORK/F1PROC_甲"));
    EXPECT_EQ("", CAreaList::AreaCodeOf(""));
}

}  // namespace
}  // namespace orvo
