// Parsing and applying the edits of `convert` on a session filled by hand.
#include <gtest/gtest.h>

#include "Edits.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/model/MediaSession.h"

namespace orvo {
namespace {

// Checks edits in two stages. ParseEdit turns an option's argument into an Edit without seeing a
// session, so it judges form only; ApplyEdits runs a list of edits on a CMediaSession and judges
// whether the rows and areas exist. The fixture fills a session with two areas and two rows, both
// in area 1, and its Parsed helper feeds the first stage into the second. Arguments count rows
// from 1 but GetDeliverable counts from 0, so row 3 is index 2. A refused edit gives false and an
// error text, while a skipped file only adds a warning.
TEST(ParseEditTest, AcceptsTheDocumentedForms) {
    Edit e;
    std::string error;
    // Only the first colon separates, so the path may hold more of them: "12:/tmp/a:b.pdf" is area
    // 12 and "/tmp/a:b.pdf".
    ASSERT_TRUE(ParseEdit(EditKind::Add, "12:/tmp/a:b.pdf", e, error));
    EXPECT_EQ(e.areaNo, 12);
    EXPECT_EQ(e.text, "/tmp/a:b.pdf");
    // A space after a comma is allowed, and the rows keep their order and duplicates.
    ASSERT_TRUE(ParseEdit(EditKind::Mark, "3, 1,3", e, error));
    EXPECT_EQ(e.rows, (std::vector<int>{3, 1, 3}));
    // The same Edit is reused, so parsing must replace the rows and not append to them. Area 0
    // passes here because its existence is checked only when the edit is applied.
    ASSERT_TRUE(ParseEdit(EditKind::Area, "4,5=0", e, error));
    EXPECT_EQ(e.rows, (std::vector<int>{4, 5}));
    EXPECT_EQ(e.areaNo, 0);
    ASSERT_TRUE(ParseEdit(EditKind::Subtitle, "2=a=b ①", e, error));
    EXPECT_EQ(e.rows, std::vector<int>{2});
    EXPECT_EQ(e.text, "a=b ①");
    // An empty subtitle is a valid value, unlike the empty path of "1:" for Add.
    ASSERT_TRUE(ParseEdit(EditKind::Subtitle, "2=", e, error));
    EXPECT_EQ(e.text, "");
}

TEST(ParseEditTest, RejectsMalformedArguments) {
    struct Case {
        EditKind kind;
        const char* argument;
    } cases[] = {
        {EditKind::Add, "1"},        {EditKind::Add, "1:"},           {EditKind::Add, ":/a.pdf"},
        {EditKind::Add, "x:/a.pdf"}, {EditKind::Add, "-1:/a.pdf"},    {EditKind::Mark, ""},
        {EditKind::Mark, "0"},       {EditKind::Mark, "1,,2"},        {EditKind::Mark, "1-3"},
        {EditKind::Unmark, "2,"},    {EditKind::Mark, "99999999999"}, {EditKind::Area, "1"},
        {EditKind::Area, "1=x"},     {EditKind::Area, "=2"},          {EditKind::Subtitle, "1"},
        {EditKind::Subtitle, "0=a"}, {EditKind::Subtitle, "1,2=a"},   {EditKind::Unmark, "+1"},
    };
    // The cases include row 0, signs, empty list items and a number too large for a 32-bit int.
    // "1,2=a" fails for Subtitle, which takes a single row, though Area accepts such a list.
    for (const Case& c : cases) {
        Edit e;
        std::string error;
        EXPECT_FALSE(ParseEdit(c.kind, c.argument, e, error)) << c.argument;
        EXPECT_NE(error.find(OptionName(c.kind)), std::string::npos) << error;
    }
}

class ApplyEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.SetSurveyEdition("地籍201604-01");
        session.AddAreaName(1, "北");
        session.AddAreaFolder(1, "SURVEY/TISEKI/WORK/F1PROC_1");
        session.AddAreaName(2, "南");
        session.AddAreaFolder(2, "SURVEY/TISEKI/WORK/F1PROC_2");
        session.AddDeliverable("/m/SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF", 1, "TF1H1001.PDF",
                               "一");
        session.AddDeliverable("/m/SURVEY/TISEKI/WORK/F1PROC_1/TF1H1002.PDF", 1, "TF1H1002.PDF",
                               "二");
        session.RebuildRegisteredNames();
        // The file must really exist, since adding a path that is not a file is skipped with a
        // warning.
        test::WriteFile(temp / "追加①.jpg", "jpeg");
    }

    Edit Parsed(EditKind kind, const std::string& argument) {
        Edit e;
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a bad argument is
        // recorded as a failure and the Edit is still returned.
        EXPECT_TRUE(ParseEdit(kind, argument, e, error)) << error;
        return e;
    }

    std::string Name(int row) { return session.GetDeliverable(row).registeredName; }

    test::TempFolder temp;
    // Must stay above session, which is constructed from it: members are initialised in
    // declaration order and destroyed in reverse.
    test::ScriptedPrompt prompt;
    CMediaSession session{RealFileSystem(), prompt};
    std::vector<std::string> warnings;
    std::string error;
};

TEST_F(ApplyEditsTest, AppliesEachEditAsTheWindowDoes) {
    // The third edit relies on the first: the new file becomes row 3 in area 2, and "3=1" then
    // moves it to area 1.
    std::vector<Edit> edits = {
        Parsed(EditKind::Add, "2:" + temp.path() + "追加①.jpg"),
        Parsed(EditKind::Unmark, "1"),
        Parsed(EditKind::Area, "3=1"),
        Parsed(EditKind::Subtitle, "2=新しい副題"),
    };
    ASSERT_TRUE(ApplyEdits(session, edits, warnings, error)) << error;
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(session.GetDeliverableCount(), 3);
    const SEIKAITEM& added = session.GetDeliverable(2);
    EXPECT_EQ(added.sourcePath, temp.path() + "追加①.jpg");
    EXPECT_EQ(added.subtitle, "追加①.jpg");
    EXPECT_TRUE(added.toRegister);
    EXPECT_EQ(added.areaNo, 1);
    // Row 1 unmarked: row 2 renumbered to 001, the JPEG follows the last PDF of area 1.
    EXPECT_FALSE(session.GetDeliverable(0).toRegister);
    EXPECT_EQ(Name(0), "");
    EXPECT_EQ(Name(1), "TF1H1001.PDF");
    EXPECT_EQ(Name(2), "TF1H1002.JPG");
    EXPECT_EQ(session.GetDeliverable(1).subtitle, "新しい副題");
}

TEST_F(ApplyEditsTest, NamesAreRecomputedAfterEachEditInOrder) {
    // Marking row 1 again restores its name and pushes row 2 back to 002.
    std::vector<Edit> edits = {Parsed(EditKind::Unmark, "1"), Parsed(EditKind::Mark, "1")};
    ASSERT_TRUE(ApplyEdits(session, edits, warnings, error)) << error;
    EXPECT_EQ(Name(0), "TF1H1001.PDF");
    EXPECT_EQ(Name(1), "TF1H1002.PDF");
}

TEST_F(ApplyEditsTest, SkipsAPathThatIsNotAFileWithAWarning) {
    // A folder with a file's extension exists but is still no file, so it is skipped like the
    // missing path. The Mark that follows shows that the list goes on.
    test::MakeFolders(temp / "folder.pdf");
    std::vector<Edit> edits = {Parsed(EditKind::Add, "1:" + temp.path() + "missing.pdf"),
                               Parsed(EditKind::Add, "1:" + temp.path() + "folder.pdf"),
                               Parsed(EditKind::Mark, "2")};
    ASSERT_TRUE(ApplyEdits(session, edits, warnings, error)) << error;
    EXPECT_EQ(session.GetDeliverableCount(), 2);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("missing.pdf"), std::string::npos);
}

TEST_F(ApplyEditsTest, RejectsUnknownRowsAndAreas) {
    struct Case {
        EditKind kind;
        const char* argument;
        const char* mentions;
    } cases[] = {
        {EditKind::Mark, "1,3", "行 3"},
        {EditKind::Subtitle, "3=x", "行 3"},
        {EditKind::Area, "1=7", "測量区域No 7"},
        {EditKind::Area, "5=1", "行 5"},
        {EditKind::Add, "0:/etc/hostname", "測量区域No 0"},
    };
    // One session serves all the cases. The mentioned text pins down what was refused: in "1,3"
    // row 1 exists, so the message must name row 3.
    for (const Case& c : cases) {
        // Without this, a message left by the previous case could satisfy the search below.
        error.clear();
        EXPECT_FALSE(ApplyEdits(session, {Parsed(c.kind, c.argument)}, warnings, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST_F(ApplyEditsTest, AddedRowsContinueTheNumbering) {
    std::string file = temp.path() + "追加①.jpg";
    // Row 3 exists only once the first edit is applied, so row numbers must be checked as each
    // edit is reached, not for the whole list beforehand.
    std::vector<Edit> edits = {Parsed(EditKind::Add, "1:" + file),
                               Parsed(EditKind::Subtitle, "3=三")};
    ASSERT_TRUE(ApplyEdits(session, edits, warnings, error)) << error;
    EXPECT_EQ(session.GetDeliverable(2).subtitle, "三");
}

TEST_F(ApplyEditsTest, RefusesEditsWhereRegistrationIsDisabled) {
    session.SetSurveyEdition("都市201604-01");
    EXPECT_FALSE(ApplyEdits(session, {Parsed(EditKind::Mark, "1")}, warnings, error));
    EXPECT_NE(error.find("成果の追加・削除はできません"), std::string::npos) << error;
    EXPECT_TRUE(session.GetDeliverable(0).toRegister);
    error.clear();
    // With no edits there is nothing to refuse, so the same edition passes.
    EXPECT_TRUE(ApplyEdits(session, {}, warnings, error));
}

TEST(AbsolutePathTest, ResolvesAgainstTheCurrentFolder) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(AbsolutePath("a/../b.pdf"), std::string(cwd) + "/b.pdf");
    // Dot parts are dropped, but the trailing slash is kept.
    EXPECT_EQ(AbsolutePath("/x/./y/"), "/x/y/");
}

}  // namespace
}  // namespace orvo
