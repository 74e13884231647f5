#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ErrnoText.h"
#include "FaultyFileSystem.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/model/MediaSession.h"
#include "core/operations/DeliverablePlacement.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::ScriptedPrompt;
using test::SysText;
using Files = std::map<std::string, std::string>;  // path relative to the test folder -> bytes

// The trailing slash matters: Outside() splits the tree by this prefix, and the cases append file
// names directly to it.
const std::string kWork = "work/";
// R1, R2 and R11 are relative to the test folder and end in a slash, ready for a file name.
// kFolder1, kFolder2 and kFolder11 name the same folders relative to the medium, without that
// slash, which is the form AddAreaFolder is given. A folder changed in one set must be changed in
// the other.
const std::string R1 = "media/SURVEY/TISEKI/WORK/F1PROC_1/";
const std::string R2 = "media/SURVEY/TISEKI/WORK/F1PROC_2/";
const std::string R11 = "media/SURVEY/TISEKI/WORK/F1PROC_11/";
const std::string kFolder1 = "SURVEY/TISEKI/WORK/F1PROC_1";
const std::string kFolder2 = "SURVEY/TISEKI/WORK/F1PROC_2";
const std::string kFolder11 = "SURVEY/TISEKI/WORK/F1PROC_11";

// One line of the deliverable list. The position in PlacementCase::rows is also the deliverable's
// index in the session, so the order of rows is part of what a case tests. An unmarked row, or one
// whose area is not in the session, expects an empty name.
struct Row {
    std::string source;  // relative to the test folder
    int area;
    bool marked;
    std::string name;         // registered name the list gives it
    std::string sourceAfter;  // source after placement; empty: unchanged
};

// The title doubles as the test name in the parameterized suites, so there it must be unique
// within its suite and made of characters GoogleTest accepts.
struct PlacementCase {
    std::string title;
    std::vector<std::pair<int, std::string>> areas;  // areaNo, record folder
    Files before;                                    // the work folder is empty before
    std::vector<Row> rows;
    Files after;      // outside the work folder
    Files workAfter;  // in the work folder, by file name
    // Stricter than comparing trees: rewriting a file with its own bytes gives the same tree but
    // still fails such a case, because the calls are counted.
    bool noFileOperation = false;
};

// GoogleTest finds this through the argument's namespace and prints the title where it would
// otherwise dump the bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.title;
}

// A plain class and not a testing::Test, so that a test can build a new one inside a loop and
// choose whether the session gets a work folder.
class PlacementFixture {
public:
    // With false the session is given an empty work folder path, although the folder itself is
    // still made on disk below.
    explicit PlacementFixture(bool withWorkFolder = true)
        : session(fs, prompt, withWorkFolder ? dir / kWork : std::string()) {
        test::MakeFolders(dir / kWork);
        test::MakeFolders(dir / "photos");
        session.SetFolderPath(dir / "media");
        // Waits between attempts pass at once, so a test that provokes failures does not take real
        // time.
        session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    }

    // Sets up disk and session from areas, before and rows; the expected trees are not read here.
    // The assertion at the end leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Load(const PlacementCase& c) {
        for (const auto& [path, bytes] : c.before) {
            test::MakeFolders(dir / SplitFolder(path));
            test::WriteFile(dir / path, bytes);
        }
        // A record folder is made only when no file of the case made it in some letter case.
        for (const auto& [areaNo, folder] : c.areas) {
            session.AddAreaFolder(areaNo, folder);
            // A case with media/Survey/Tiseki/Work/f1proc_1/ counts as having made
            // SURVEY/TISEKI/WORK/F1PROC_1. Making the listed spelling too would leave two folders
            // differing only in case on a case-sensitive file system, and the letter case tests
            // would no longer show that the existing one is used. The closing slash keeps
            // F1PROC_11 from passing for F1PROC_1.
            const bool made = std::any_of(c.before.begin(), c.before.end(), [&](const auto& f) {
                return StartsWithIgnoreAsciiCase(f.first, "media/" + folder + "/");
            });
            if (!made) test::MakeFolders(dir / "media/" + folder);
        }
        std::vector<int> unmarked;
        for (const Row& r : c.rows) {
            // The count before the row is added is the index the row is about to get.
            if (!r.marked) unmarked.push_back(session.GetDeliverableCount());
            session.AddDeliverable(dir / r.source, r.area, "", "subtitle");
        }
        // Marks must be set before the names are rebuilt, because unmarked rows take no serial:
        // with row 0 unmarked, row 1 is expected to get TF1H1001.PDF. Only unmarked rows are
        // passed, so this relies on added rows starting out marked.
        session.SetMark(unmarked, false);
        session.RebuildRegisteredNames();
        // Checked before placement, so that a numbering error shows up as one and not as a
        // puzzling difference between trees.
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            ASSERT_EQ(c.rows[i].name, session.GetDeliverable(int(i)).registeredName) << i;
    }

    // Files outside the work folder, and those in it.
    Files Outside() const {
        Files files = test::TreeContents(dir.path());
        std::erase_if(files, [](const auto& f) { return f.first.starts_with(kWork); });
        return files;
    }
    Files Work() const { return test::TreeContents(dir / kWork); }
    // Counts calls made through the session's file system. Opening counts whatever the file is
    // opened for, so a copy is noticed as well as a rename or a deletion. Load writes its files
    // with the test helpers, not through fs, and making folders is not among the operations
    // counted.
    long Changes() const {
        return fs.CallsOf(FsOp::OpenFile) + fs.CallsOf(FsOp::Rename) +
               fs.CallsOf(FsOp::RenameNoReplace) + fs.CallsOf(FsOp::Unlink);
    }

    // Members are constructed in this order, and the session's initializer uses the three before
    // it, so session has to stay last.
    test::TempFolder dir;
    FaultyFileSystem fs;
    ScriptedPrompt prompt;
    CMediaSession session;
};

// Carries only the parameter. The test body builds the PlacementFixture itself because it needs a
// new one for each pass.
class PlacementTest : public testing::TestWithParam<PlacementCase> {};

// Worked out by the placement itself, and taken over from the check before it (as a
// conversion does).
TEST_P(PlacementTest, EndsWithTheListedFiles) {
    const PlacementCase& c = GetParam();
    // Placement changes the files and the session, so the second pass cannot reuse the first one's
    // fixture.
    for (const bool checkedFirst : {false, true}) {
        SCOPED_TRACE(checkedFirst ? "checked first" : "alone");
        PlacementFixture f;
        ASSERT_NO_FATAL_FAILURE(f.Load(c));
        // Handed to the placement in both passes. When nothing was checked first it is still as
        // constructed, and the placement has to work out the steps itself.
        CPreparedPlacement prepared;
        if (checkedFirst) {
            std::vector<ConversionObstacle> obstacles;
            CheckDeliverablePlacement(f.session, 0, obstacles, &prepared);
            EXPECT_TRUE(obstacles.empty());
        }
        // Taken after the check, so that files the check may open are not charged to the
        // placement.
        const long changesBefore = f.Changes();

        EXPECT_TRUE(PlaceDeliverableFiles(f.session, &prepared));
        EXPECT_TRUE(f.prompt.texts().empty());
        EXPECT_EQ(c.after, f.Outside());
        // Saved copies stay in the work folder after success. In RotationOfThreeBackwards, c goes
        // to TF1H1001.PDF, so a is saved first; a then goes to TF1H1002.PDF, so b is saved; b ends
        // as TF1H1003.PDF. The work folder keeps a and b under their old names.
        EXPECT_EQ(c.workAfter, f.Work());
        if (c.noFileOperation) {
            EXPECT_EQ(changesBefore, f.Changes());
        }
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const Row& r = c.rows[i];
            // A source path changes when a later row has to read its bytes elsewhere. In
            // SwapOfTwoSerials, row 0 puts b over TF1H1001.PDF, so row 1 reads a from
            // work/TF1H1001.PDF and keeps that path. Row 0 keeps its listed path even though b now
            // lies under TF1H1001.PDF.
            EXPECT_EQ(f.dir / (r.sourceAfter.empty() ? r.source : r.sourceAfter),
                      f.session.GetDeliverable(int(i)).sourcePath)
                << i;
        }
    }
}

// Puts the title at the end of the test name in place of the case's index, so adding a case in the
// middle does not rename the others.
std::string CaseName(const testing::TestParamInfo<PlacementCase>& info) {
    return info.param.title;
}

// The names area 1 gives its marked rows, in list order. They must be defined above
// kDeleteThenCopy, which is built from them, since globals in one source file are initialized from
// top to bottom.
const std::string P1 = "TF1H1001.PDF", P2 = "TF1H1002.PDF", P3 = "TF1H1003.PDF";

// The worked cases: one area whose record folder is R1.
INSTANTIATE_TEST_SUITE_P(
    WorkedCases, PlacementTest,
    testing::Values(PlacementCase{"AlreadyInPlace",
                                  {{1, kFolder1}},
                                  {{R1 + P1, "a"}},
                                  {{R1 + P1, 1, true, P1, ""}},
                                  {{R1 + P1, "a"}},
                                  {},
                                  true},
                    PlacementCase{"UnmarkedDeletedThenNextMovedUp",
                                  {{1, kFolder1}},
                                  {{R1 + P1, "a"}, {R1 + P2, "b"}},
                                  {{R1 + P1, 1, false, "", ""}, {R1 + P2, 1, true, P1, ""}},
                                  {{R1 + P1, "b"}},
                                  {}},
                    PlacementCase{"SwapOfTwoSerials",
                                  {{1, kFolder1}},
                                  {{R1 + P1, "a"}, {R1 + P2, "b"}},
                                  {{R1 + P2, 1, true, P1, ""}, {R1 + P1, 1, true, P2, kWork + P1}},
                                  {{R1 + P1, "b"}, {R1 + P2, "a"}},
                                  {{P1, "a"}}},
                    PlacementCase{"UnmarkedFileHoldsTheEarlierEntry",
                                  {{1, kFolder1}},
                                  {{R1 + P1, "a"}, {R1 + P2, "b"}},
                                  {{R1 + P2, 1, true, P1, ""}, {R1 + P1, 1, false, "", ""}},
                                  {{R1 + P1, "b"}},
                                  {}},
                    PlacementCase{"AddedFileCopiedSourceStays",
                                  {{1, kFolder1}},
                                  {{R1 + P1, "a"}, {"photos/a.pdf", "p"}},
                                  {{R1 + P1, 1, true, P1, ""}, {"photos/a.pdf", 1, true, P2, ""}},
                                  {{R1 + P1, "a"}, {R1 + P2, "p"}, {"photos/a.pdf", "p"}},
                                  {}}),
    CaseName);

// Row orders that would lose a file if a destination or a source were reused carelessly.
INSTANTIATE_TEST_SUITE_P(
    RowOrders, PlacementTest,
    testing::Values(
        // The first file of area 1 moved to area 2 takes TF2H1001 there; the files of area 2
        // shift up one serial each.
        PlacementCase{"AreaChangeShiftsTheNewAreasSerials",
                      {{1, kFolder1}, {2, kFolder2}},
                      {{R1 + P1, "a1"},
                       {R1 + P2, "a2"},
                       {R2 + "TF2H1001.PDF", "b1"},
                       {R2 + "TF2H1002.PDF", "b2"}},
                      {{R1 + P1, 2, true, "TF2H1001.PDF", ""},
                       {R1 + P2, 1, true, P1, ""},
                       {R2 + "TF2H1001.PDF", 2, true, "TF2H1002.PDF", kWork + "TF2H1001.PDF"},
                       {R2 + "TF2H1002.PDF", 2, true, "TF2H1003.PDF", kWork + "TF2H1002.PDF"}},
                      {{R1 + P1, "a2"},
                       {R2 + "TF2H1001.PDF", "a1"},
                       {R2 + "TF2H1002.PDF", "b1"},
                       {R2 + "TF2H1003.PDF", "b2"}},
                      {{"TF2H1001.PDF", "b1"}, {"TF2H1002.PDF", "b2"}}},
        PlacementCase{"AreaChangeOnlyCopiesOldFileStays",
                      {{1, kFolder1}, {2, kFolder2}},
                      {{R1 + P1, "a"}},
                      {{R1 + P1, 2, true, "TF2H1001.PDF", ""}},
                      {{R1 + P1, "a"}, {R2 + "TF2H1001.PDF", "a"}},
                      {}},
        PlacementCase{"RotationOfThree",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}, {R1 + P2, "b"}, {R1 + P3, "c"}},
                      {{R1 + P2, 1, true, P1, ""},
                       {R1 + P3, 1, true, P2, ""},
                       {R1 + P1, 1, true, P3, kWork + P1}},
                      {{R1 + P1, "b"}, {R1 + P2, "c"}, {R1 + P3, "a"}},
                      {{P1, "a"}}},
        PlacementCase{"RotationOfThreeBackwards",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}, {R1 + P2, "b"}, {R1 + P3, "c"}},
                      {{R1 + P3, 1, true, P1, ""},
                       {R1 + P1, 1, true, P2, kWork + P1},
                       {R1 + P2, 1, true, P3, kWork + P2}},
                      {{R1 + P1, "c"}, {R1 + P2, "a"}, {R1 + P3, "b"}},
                      {{P1, "a"}, {P2, "b"}}},
        // Every later entry reading an overwritten file gets the saved copy, not only the first.
        PlacementCase{"SeveralLaterEntriesReadTheOverwrittenFile",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}, {R1 + P2, "b"}},
                      {{R1 + P2, 1, true, P1, ""},
                       {R1 + P1, 1, true, P2, kWork + P1},
                       {R1 + P1, 1, true, P3, kWork + P1}},
                      {{R1 + P1, "b"}, {R1 + P2, "a"}, {R1 + P3, "a"}},
                      {{P1, "a"}}},
        // The second entry reads the file the first one moved away, then copies it.
        PlacementCase{"SameFileTwiceAfterItWasMoved",
                      {{1, kFolder1}},
                      {{R1 + P2, "b"}},
                      {{R1 + P2, 1, true, P1, ""}, {R1 + P2, 1, true, P2, R1 + P1}},
                      {{R1 + P1, "b"}, {R1 + P2, "b"}},
                      {}},
        // The file already in place stays there when a second entry takes it elsewhere.
        PlacementCase{"SameFileTwiceFirstAlreadyInPlace",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}},
                      {{R1 + P1, 1, true, P1, ""}, {R1 + P1, 1, true, P2, ""}},
                      {{R1 + P1, "a"}, {R1 + P2, "a"}},
                      {}},
        // An unmarked row deletes the file a later marked row still registers.
        PlacementCase{"UnmarkedThenMarkedSameFile",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}},
                      {{R1 + P1, 1, false, "", ""}, {R1 + P1, 1, true, P1, kWork + P1}},
                      {{R1 + P1, "a"}},
                      {{P1, "a"}}},
        // Areas 1 and 11 both have the code 1: the marked TF1H1001.PDF of area 1 does not keep
        // the unmarked file of that name in area 11's folder.
        PlacementCase{"UnmarkedFileOfArea11BesideMarkedOfArea1",
                      {{1, kFolder1}, {11, kFolder11}},
                      {{R1 + P1, "x"}, {R11 + P1, "y"}},
                      {{R1 + P1, 1, true, P1, ""}, {R11 + P1, 11, false, "", ""}},
                      {{R1 + P1, "x"}},
                      {}},
        PlacementCase{"UnmarkedOutsideTheMediumAndUnknownAreaUntouched",
                      {{1, kFolder1}},
                      {{"photos/a.pdf", "p"}, {R1 + P1, "a"}, {R1 + P2, "b"}},
                      {{"photos/a.pdf", 1, false, "", ""},
                       {R1 + P1, 7, false, "", ""},
                       {R1 + P2, 7, true, "", ""}},
                      {{"photos/a.pdf", "p"}, {R1 + P1, "a"}, {R1 + P2, "b"}},
                      {},
                      true},
        PlacementCase{"EmptyList", {{1, kFolder1}}, {}, {}, {}, {}, true}),
    CaseName);

// Media made on Windows: names and folders may differ from the list in letter case only.
INSTANTIATE_TEST_SUITE_P(
    LetterCase, PlacementTest,
    testing::Values(
        // A name that differs from the registered one in letter case only is given it.
        PlacementCase{"SourceIsTheDestinationInOtherCase",
                      {{1, kFolder1}},
                      {{"media/survey/tiseki/work/f1proc_1/tf1h1001.pdf", "a"}},
                      {{"media/survey/tiseki/work/f1proc_1/tf1h1001.pdf", 1, true, P1, ""}},
                      {{"media/survey/tiseki/work/f1proc_1/TF1H1001.PDF", "a"}},
                      {}},
        // On a file system that tells letter case apart, both spellings are files of their own.
        PlacementCase{"BothCaseVariantsListed",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}, {R1 + "tf1h1001.pdf", "b"}},
                      {{R1 + P1, 1, true, P1, ""}, {R1 + "tf1h1001.pdf", 1, true, P2, ""}},
                      {{R1 + P1, "a"}, {R1 + P2, "b"}},
                      {}},
        PlacementCase{"BothCaseVariantsListedOtherCaseFirst",
                      {{1, kFolder1}},
                      {{R1 + P1, "a"}, {R1 + "tf1h1001.pdf", "b"}},
                      {{R1 + "tf1h1001.pdf", 1, true, P1, ""}, {R1 + P1, 1, true, P2, kWork + P1}},
                      {{R1 + P1, "b"}, {R1 + P2, "a"}},
                      {{P1, "a"}}},
        // The unmarked file holds the new name in other letter case: it goes first, and the
        // new name is spelled as registered.
        PlacementCase{"UnmarkedCaseVariantMakesRoom",
                      {{1, kFolder1}},
                      {{R1 + "tf1h1001.pdf", "a"}, {R1 + P2, "b"}},
                      {{R1 + P2, 1, true, P1, ""}, {R1 + "tf1h1001.pdf", 1, false, "", ""}},
                      {{R1 + P1, "b"}},
                      {}},
        PlacementCase{"FilesLandInTheFolderThatIsThere",
                      {{1, kFolder1}},
                      {{"media/Survey/Tiseki/Work/f1proc_1/tf1h1001.pdf", "a"},
                       {"media/Survey/Tiseki/Work/f1proc_1/tf1h1002.pdf", "b"},
                       {"photos/n.pdf", "n"}},
                      {{"media/Survey/Tiseki/Work/f1proc_1/tf1h1001.pdf", 1, false, "", ""},
                       {"media/Survey/Tiseki/Work/f1proc_1/tf1h1002.pdf", 1, true, P1, ""},
                       {"photos/n.pdf", 1, true, P2, ""}},
                      {{"media/Survey/Tiseki/Work/f1proc_1/TF1H1001.PDF", "b"},
                       {"media/Survey/Tiseki/Work/f1proc_1/TF1H1002.PDF", "n"},
                       {"photos/n.pdf", "n"}},
                      {}}),
    CaseName);

// A file no row reads holds a new name in other letter case (a file system that tells case
// apart keeps both spellings): the check names it, and a placement run without the check
// leaves it as it is.
TEST(PlacementCheck, CaseVariantThatNoRowReadsIsInTheWay) {
    const std::string stray = R1 + "tf1h1001.pdf";
    const PlacementCase c{"StrayCaseVariant",
                          {{1, kFolder1}},
                          {{R1 + P1, "a"}, {R1 + P2, "b"}, {stray, "x"}},
                          {{R1 + P1, 1, false, "", ""}, {R1 + P2, 1, true, P1, ""}},
                          {},
                          {}};
    {
        PlacementFixture f;
        ASSERT_NO_FATAL_FAILURE(f.Load(c));
        std::vector<ConversionObstacle> obstacles;
        CheckDeliverablePlacement(f.session, 0, obstacles);
        ASSERT_EQ(1u, obstacles.size());
        EXPECT_EQ(ConversionObstacle::Kind::NameTaken, obstacles[0].kind);
        EXPECT_EQ(f.dir / stray, obstacles[0].path);
    }
    PlacementFixture f;
    ASSERT_NO_FATAL_FAILURE(f.Load(c));
    PlaceDeliverableFiles(f.session);
    EXPECT_EQ("x", f.Outside()[stray]);
}

// A file system that ignores letter case refuses a rename to a name that differs from the
// source's in case only (the name is taken: by the source itself), as FAT and exFAT do; the
// double here refuses it that way. The change goes through a free temporary name beside it.
TEST(PlacementLetterCase, ChangeOfCaseOnlyGoesThroughAFreeTemporaryName) {
    const PlacementCase c{"CaseOnly",
                          {{1, kFolder1}},
                          {{R1 + "tf1h1001.pdf", "a"}, {R1 + P1 + ".orvo-case", "z"}},
                          {{R1 + "tf1h1001.pdf", 1, true, P1, ""}},
                          {},
                          {}};
    PlacementFixture f;
    ASSERT_NO_FATAL_FAILURE(f.Load(c));
    std::vector<std::string> renames;
    f.fs.failWrite = [&](long, FsOp op, const std::string& path) {
        if (op != FsOp::RenameNoReplace) return 0;
        renames.push_back(path);
        const std::size_t cut = path.find('\n');
        return EqualsIgnoreAsciiCase(path.substr(0, cut), path.substr(cut + 1)) ? EEXIST : 0;
    };

    EXPECT_TRUE(PlaceDeliverableFiles(f.session));
    EXPECT_TRUE(f.prompt.texts().empty());
    const std::string temporary = f.dir / (R1 + P1 + ".orvo-case-2");
    EXPECT_EQ((std::vector<std::string>{f.dir / (R1 + "tf1h1001.pdf") + "\n" + temporary,
                                        temporary + "\n" + f.dir / (R1 + P1)}),
              renames);
    EXPECT_EQ((Files{{R1 + P1, "a"}, {R1 + P1 + ".orvo-case", "z"}}), f.Outside());
}

// Rows 0 (unmarked) and 1 of the worked case: TF1H1001.PDF is deleted, then TF1H1002.PDF moves
// up; and an added file copied in.
const PlacementCase kDeleteThenCopy{
    "DeleteThenCopy",
    {{1, kFolder1}},
    {{R1 + P1, "a"}, {"photos/n.pdf", "n"}},
    {{R1 + P1, 1, false, "", ""}, {"photos/n.pdf", 1, true, P1, ""}},
    {},
    {}};

// Runs the same two steps, a deletion and then a copy, with the error in one or the other. The
// failure has to outlast the retry, so the message appears once for the first attempt and once
// more before Cancel ends the placement.
TEST(PlacementFailure, CancelledRetryAbortsAtOnce) {
    struct Case {
        FsOp op;
        std::string pathPart;
        // The paths lie in a temporary folder whose name is known only at run time, so they are
        // filled in for each case.
        std::string message;  // first message, with "%d" and "%n" for the two paths
        Files after;
    };
    // The expected files show how far the placement got. A failed deletion leaves both files as
    // they were. A failed write comes after the deletion, so TF1H1001.PDF is gone, no partly
    // written copy remains in its place, and the photo is untouched.
    const Case cases[] = {
        {FsOp::Unlink,
         P1,
         "ファイルを削除できません。\n\nファイル:\n%d\n\n",
         {{R1 + P1, "a"}, {"photos/n.pdf", "n"}}},
        {FsOp::Write,
         "",
         "ファイルをコピーできません。\n\nコピー元ファイル:\n%n\nコピー先ファイル:\n%d\n\n",
         {{"photos/n.pdf", "n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PlacementFixture f;
        ASSERT_NO_FATAL_FAILURE(f.Load(kDeleteThenCopy));
        f.fs.Fail(c.op, EIO, c.pathPart, 0, -1);
        f.prompt.Then(MsgAnswer::Retry).Then(MsgAnswer::Cancel);

        EXPECT_FALSE(PlaceDeliverableFiles(f.session));
        std::string first = c.message;
        first.replace(first.find("%d"), 2, f.dir / (R1 + P1));
        // The deletion message names one path and has no "%n"; calling replace with npos would
        // throw std::out_of_range.
        if (first.find("%n") != std::string::npos)
            first.replace(first.find("%n"), 2, f.dir / "photos/n.pdf");
        first += SysText(EIO);
        // The Retry/Cancel message twice; the caller undoes and tells the user.
        EXPECT_EQ((std::vector<std::string>{first, first}), f.prompt.texts());
        EXPECT_EQ(c.after, f.Outside());
    }
}

// Row 0 would overwrite TF1H1001.PDF, which row 1 still has to read, so a saved copy is needed and
// there is nowhere to put it. The placement must find this out before its first change and return
// false without a message.
TEST(PlacementFailure, NoWorkFolderWhenACopyMustBeSaved) {
    PlacementFixture f(false);
    // The expected trees stay empty because this test compares against its own literal below.
    const PlacementCase swap{"Swap",
                             {{1, kFolder1}},
                             {{R1 + P1, "a"}, {R1 + P2, "b"}},
                             {{R1 + P2, 1, true, P1, ""}, {R1 + P1, 1, true, P2, ""}},
                             {},
                             {}};
    ASSERT_NO_FATAL_FAILURE(f.Load(swap));
    EXPECT_FALSE(PlaceDeliverableFiles(f.session));
    EXPECT_TRUE(f.prompt.texts().empty());
    EXPECT_EQ((Files{{R1 + P1, "a"}, {R1 + P2, "b"}}), f.Outside());
    EXPECT_EQ(0, f.Changes());
}

// Areas whose record folder leaves the medium, and two areas sharing one record folder (their
// entries would overwrite each other), are refused before any file is touched.
TEST(PlacementFailure, UnusableAreasRefusedBeforeAnyChange) {
    // Both cases start with an unmarked row whose file could be deleted, so a placement that
    // looked at areas only as it reached them would already have removed TF1H1001.PDF. Load
    // creates photos2 next to media, so Climbing is not refused for a missing folder. In Shared,
    // areas 2 and 3 differ only in letter case and both rows are named TF1H1001.PDF, so b and c
    // would land on one path.
    const PlacementCase cases[] = {
        {"Climbing",
         {{1, kFolder1}, {2, "../photos2"}},
         {{R1 + P1, "a"}, {"photos/TF2H1001.PDF", "p"}},
         {{R1 + P1, 1, false, "", ""}, {"photos/TF2H1001.PDF", 2, true, "TF2H1001.PDF", ""}},
         {},
         {}},
        {"Shared",
         {{1, kFolder1}, {2, "SURVEY/TISEKI/WORK/F2PROC_1"}, {3, "survey/tiseki/work/f2proc_1"}},
         {{R1 + P1, "a"}, {"photos/b.pdf", "b"}, {"photos/c.pdf", "c"}},
         {{R1 + P1, 1, false, "", ""},
          {"photos/b.pdf", 2, true, P1, ""},
          {"photos/c.pdf", 3, true, P1, ""}},
         {},
         {}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.title);
        PlacementFixture f;
        ASSERT_NO_FATAL_FAILURE(f.Load(c));
        // The cases leave their expected trees empty, so the state after loading serves as the
        // expectation.
        const Files before = f.Outside();
        EXPECT_FALSE(PlaceDeliverableFiles(f.session));
        EXPECT_TRUE(f.prompt.texts().empty());
        EXPECT_EQ(before, f.Outside());
        // The tree alone would not reveal a change that was made and then undone; the call count
        // does.
        EXPECT_EQ(0, f.Changes());
    }
}

}  // namespace
}  // namespace orvo
