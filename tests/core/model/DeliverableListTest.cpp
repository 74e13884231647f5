/*
 * Checks the names a CDeliverableList gives its files, which depend on area, extension, mark and
 * row order. Tests fill a list, change marks, areas or source paths, and call
 * RebuildRegisteredNames before reading names, since the names are worked out there from the
 * current rows and the given CAreaList. Large lists check that serials, extensions and area
 * lookups hold up at size, and the last test covers putting source paths back.
 */
#include <gtest/gtest.h>

#include "core/model/AreaList.h"
#include "core/model/DeliverableList.h"

namespace orvo {
namespace {

// One input row of the naming table: a file name, its area and whether it keeps its mark.
struct Row {
    std::string file;
    int areaNo;
    bool marked;
};

// Rows are added in order, so a row's index is also its item's index and the names come back in
// row order. Items start out marked, which is why only the unmarked rows need a call.
std::vector<std::string> NamesOf(const std::vector<Row>& rows, const CAreaList& areas) {
    CDeliverableList list;
    for (const Row& r : rows) list.AddDeliverable("/m/SURVEY/" + r.file, r.areaNo, "", "");
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].marked) list.SetMark({static_cast<int>(i)}, false);
    list.RebuildRegisteredNames(areas);
    std::vector<std::string> names;
    for (const SEIKAITEM& item : list.items()) names.push_back(item.registeredName);
    return names;
}

// Areas 1 and 11 both end in "1" and so share that code in their names. Area 7 is absent on
// purpose for the table's unknown area.
CAreaList Areas() {
    CAreaList areas;
    areas.AddAreaFolder(1, "SURVEY/TISEKI/WORK/F1PROC_1");
    areas.AddAreaFolder(2, "SURVEY/TISEKI/WORK/F1PROC_2");
    areas.AddAreaFolder(11, "SURVEY/TISEKI/WORK/F1PROC_11");
    return areas;
}

// The serial follows "TF", the area code and "H1". PDFs of an area count from 1 in row order; each
// other extension starts after the area's last PDF and counts on its own, ignoring case. With two
// PDFs, the two JPGs get 003 and 004, and the JPEG gets 003 again.
TEST(RebuildRegisteredNames, NamingTable) {
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> expected;
    } cases[] = {
        {"loaded names are renumbered densely",
         {{"TF1H1001.PDF", 1, true}, {"TF1H1004.PDF", 1, true}, {"TF1H1005.JPG", 1, true}},
         {"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1003.JPG"}},
        {"PDF first whatever the row",
         {{"a.jpg", 2, true}, {"b.pdf", 2, true}},
         {"TF2H1002.JPG", "TF2H1001.PDF"}},
        {"each other extension counts from the PDF base",
         {{"1.pdf", 1, true},
          {"2.Pdf", 1, true},
          {"3.jpg", 1, true},
          {"4.JPG", 1, true},
          {"5.jpeg", 1, true}},
         {"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1003.JPG", "TF1H1004.JPG", "TF1H1003.JPEG"}},
        {".tif after three PDFs",
         {{"a.pdf", 1, true}, {"b.pdf", 1, true}, {"c.tif", 1, true}, {"d.pdf", 1, true}},
         {"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1004.TIF", "TF1H1003.PDF"}},
        {"no extension", {{"noext", 1, true}}, {"TF1H1001"}},
        {"unmarked rows are unnamed and shift the later ones",
         {{"a.pdf", 1, true}, {"b.pdf", 1, false}, {"c.pdf", 1, true}, {"d.jpg", 1, true}},
         {"TF1H1001.PDF", "", "TF1H1002.PDF", "TF1H1003.JPG"}},
        {"areas count on their own; codes 1 and 11 share the code",
         {{"a.pdf", 1, true}, {"b.pdf", 11, true}, {"c.pdf", 2, true}, {"d.pdf", 1, true}},
         {"TF1H1001.PDF", "TF1H1001.PDF", "TF2H1001.PDF", "TF1H1002.PDF"}},
        {"an area that is not in the list", {{"a.pdf", 7, true}}, {""}},
        {"the same file twice",
         {{"a.pdf", 1, true}, {"a.pdf", 1, true}},
         {"TF1H1001.PDF", "TF1H1002.PDF"}},
    };
    const CAreaList areas = Areas();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, NamesOf(c.rows, areas));
    }
}

TEST(RebuildRegisteredNames, SerialsBeyond999KeepAllDigits) {
    CDeliverableList list;
    for (int i = 0; i < 1000; ++i) list.AddDeliverable("/x/p.pdf", 1, "", "");
    list.RebuildRegisteredNames(Areas());
    // Index 998 holds the 999th file. Three digits are the least width, not a limit, so the next
    // serial becomes 1000 without being cut.
    EXPECT_EQ("TF1H1999.PDF", list.GetDeliverable(998).registeredName);
    EXPECT_EQ("TF1H11000.PDF", list.GetDeliverable(999).registeredName);
}

// Past 65,536 distinct extensions every file still keeps its own, and a second area starts
// its serials afresh for each.
TEST(RebuildRegisteredNames, SeventyThousandExtensionsKeepTheirOwn) {
    constexpr int kExtensions = 70000;
    CDeliverableList list;
    for (int area : {1, 2})
        for (int i = 0; i < kExtensions; ++i)
            list.AddDeliverable("/x/p.e" + std::to_string(i), area, "", "");
    list.RebuildRegisteredNames(Areas());
    // The probes sit at both ends and on either side of 65,536, where a 16-bit extension index
    // would wrap to 0 and mix up files.
    for (int i : {0, 65535, 65536, 65537, kExtensions - 1}) {
        const std::string ext = ".E" + std::to_string(i);
        EXPECT_EQ("TF1H1001" + ext, list.GetDeliverable(i).registeredName);
        // Area 2 was added after all rows of area 1, so its row with the same extension lies
        // kExtensions further on. There are no PDFs, so each extension starts at 001.
        EXPECT_EQ("TF2H1001" + ext, list.GetDeliverable(kExtensions + i).registeredName);
    }
}

// Forty thousand areas, added out of order and renamed on the way, end in combo order with
// every lookup answering.
TEST(AreaList, FortyThousandAreas) {
    constexpr int kAreas = 40000;
    CAreaList areas;
    for (int i = kAreas; i > 0; --i)
        areas.AddAreaFolder(i, "SURVEY/TISEKI/WORK/F1PROC_" + std::to_string(i));
    // Only odd numbers are renamed, which is why the name lookup below asks for 39999.
    for (int i = 1; i <= kAreas; i += 2) areas.AddAreaName(i, "地区" + std::to_string(i));
    ASSERT_EQ(kAreas, areas.GetAreaCount());
    for (int i = 1; i < kAreas; ++i) {
        // A strict comparison of each neighbouring pair proves the order and also that no area
        // appears twice.
        ASSERT_LT(std::to_string(areas.At(i - 1).areaNo) + " : ",
                  std::to_string(areas.At(i).areaNo) + " : ");
    }
    EXPECT_EQ(1, areas.At(0).areaNo);
    EXPECT_EQ(10, areas.At(1).areaNo);  // "10 : " before "100 : ": ordered as text
    EXPECT_EQ(kAreas, areas.FindAreaNoByFolder("survey/tiseki/work/f1proc_40000"));
    EXPECT_EQ("地区39999", areas.FindArea(39999)->areaName);
    // The index found must lead back to the same area, so lookups have to agree with the sorted
    // positions.
    EXPECT_EQ(areas.At(areas.FindAreaIndex(12345)).areaNo, 12345);
}

TEST(RebuildRegisteredNames, ReportsOnlyChangedRowsAndRestoresOnRemark) {
    const CAreaList areas = Areas();
    CDeliverableList list;
    // Character 3 is the letter after "/x/", so d.pdf goes to area 2 and the others to area 1.
    for (const char* f : {"/x/a.pdf", "/x/b.pdf", "/x/c.jpg", "/x/d.pdf"})
        list.AddDeliverable(f, f[3] == 'd' ? 2 : 1, "", "");
    list.RebuildRegisteredNames(areas);
    list.SetMark({0}, false);
    // Row 0 loses its name, row 1 and the JPEG of area 1 shift; area 2 is untouched.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), list.RebuildRegisteredNames(areas));
    // With a.pdf unmarked, b.pdf is the only PDF left in area 1, so the JPEG falls from 003 to
    // 002.
    EXPECT_EQ("TF1H1002.JPG", list.GetDeliverable(2).registeredName);
    list.ToggleMark(0);
    list.RebuildRegisteredNames(areas);
    EXPECT_EQ("TF1H1001.PDF", list.GetDeliverable(0).registeredName);
    EXPECT_EQ("TF1H1003.JPG", list.GetDeliverable(2).registeredName);
    // Moving a row to another area renumbers both areas.
    list.AssignArea({1}, 2);
    // Row 1 stands before row 3, so it takes 001 in area 2 and pushes d.pdf to 002. Area 1 is left
    // with one PDF, which moves the JPEG to 002, while row 0 keeps its name and is not reported.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), list.RebuildRegisteredNames(areas));
    EXPECT_EQ("TF2H1001.PDF", list.GetDeliverable(1).registeredName);
    EXPECT_EQ("TF2H1002.PDF", list.GetDeliverable(3).registeredName);
}

// Only what changed while the paths were kept is put back, and as it was before its first
// change; after ForgetSourcePaths nothing is.
TEST(DeliverableList, KeptSourcePathsArePutBack) {
    const CAreaList areas = Areas();
    CDeliverableList list;
    for (const char* f : {"/x/a.pdf", "/x/b.pdf", "/x/c.jpg"}) list.AddDeliverable(f, 1, "", "");
    list.RebuildRegisteredNames(areas);
    list.SetSourcePath(0, "/y/before.pdf");  // before the keeping: stays
    list.KeepSourcePaths();
    list.SetSourcePath(1, "/w/1.pdf");
    // The second change must not replace the path kept at the first one, or /w/1.pdf would come
    // back instead of /x/b.pdf.
    list.SetSourcePath(1, "/w/2.pdf");
    list.SetSourcePath(2, "/w/c.png");
    list.RestoreSourcePaths();
    EXPECT_EQ("/y/before.pdf", list.GetDeliverable(0).sourcePath);
    EXPECT_EQ("/x/b.pdf", list.GetDeliverable(1).sourcePath);
    EXPECT_EQ("/x/c.jpg", list.GetDeliverable(2).sourcePath);
    // The extension follows the path back (".PNG" otherwise).
    list.RebuildRegisteredNames(areas);
    // Rows 0 and 1 are both PDFs again, so the JPEG takes 003.
    EXPECT_EQ("TF1H1003.JPG", list.GetDeliverable(2).registeredName);

    list.KeepSourcePaths();
    list.SetSourcePath(1, "/w/3.pdf");
    // Drops the kept paths and leaves the current ones, so the restore that follows has nothing to
    // put back.
    list.ForgetSourcePaths();
    list.RestoreSourcePaths();
    EXPECT_EQ("/w/3.pdf", list.GetDeliverable(1).sourcePath);
}

}  // namespace
}  // namespace orvo
