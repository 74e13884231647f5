// Loading whole media: which levels are read, what ends up in the session, and that a load
// starts from empty lists; reading SURV_TSK.XML on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Cp932.h"
#include "FaultyFileSystem.h"
#include "ManagementXml.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "TskMedium.h"
#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"
#include "core/operations/MediaLoading.h"
#include "core/xml/XmlUpdateAhead.h"

namespace orvo {
namespace {

// An empty edition gives a readable index that the load still refuses: the table expects NoMedium
// and no survey edition for it.
std::string IndexFile(const std::string& edition = "土木200805-01") {
    return test::ToCp932(test::IndexXml({.edition = edition}));
}

// Area 1 with its record folder; area 2 without (dropped by the load).
std::string SurveyFile(const std::string& edition, bool withArea = true) {
    // The explicit empty list makes withArea = false a survey with an edition and no area at all.
    test::SurveyValues survey{.edition = edition, .areas = {}};
    // Two areas go in and one is expected back, so the same file tests both keeping an area and
    // dropping one.
    if (withArea) survey.areas = {{1, "北区①", "SURVEY/TISEKI/WORK/F1PROC_1"}, {2, "南区"}};
    return test::ToCp932(test::SurveyXml(survey));
}

// The only photo is listed as TF1H1004.PDF rather than 1001, so that the dense renumbering shows:
// the session must name it TF1H1001.PDF and still find it under its old name.
std::string SurvTskFile() {
    return test::TskDocument(
        test::RecordXml({.sub = "F1PROC_1", .files = {{"TF1H1004.PDF", "杭①"}}}));
}

// A medium with a registered photo; `mutate` then spoils it for a case.
struct Medium {
    // Declared before root, whose initializer uses it; members are initialized in the order they
    // are declared.
    test::TempFolder temp;
    std::string root = temp / "media/";

    // The deepest folder is made first, so that each file written after it already has its parent
    // folder.
    Medium() {
        test::MakeFolders(root + "SURVEY/TISEKI/WORK/F1PROC_1");
        test::WriteFile(root + "INDEX_D.XML", IndexFile());
        test::WriteFile(root + "SURVEY/SURVEY.XML", SurveyFile("地籍201604-01"));
        test::WriteFile(root + "SURVEY/TISEKI/SURV_TSK.XML", SurvTskFile());
        test::WriteFile(root + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF", "%PDF");
    }
};

// Filled by position, both in the table and in Load. Swapping the two strings or the two numbers
// would still compile and would compare the wrong values.
struct Loaded {
    std::string index, survey;
    int areas;
    int deliverables;
    MediaKind kind;
};

// Loads into a session of its own and takes the compared values out by value, as session and
// prompt end with the call.
Loaded Load(const std::string& folder) {
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    LoadMedia(session, folder);
    // Holds for the failing levels too: how far a load got is told by what stayed empty in the
    // session and by its kind, not by a message.
    EXPECT_TRUE(prompt.shown().empty()) << "loading never shows a message";
    return {session.GetIndexEdition(), session.GetSurveyEdition(), session.GetAreaCount(),
            session.GetDeliverableCount(), session.State().kind};
}

// Takes a single file or a whole folder tree, as the cases below need both.
void Remove(const std::string& path) {
    std::filesystem::remove_all(path);
}

// The expected values show how far each load gets: index edition first, then survey edition and
// areas, then deliverables. A failure at INDEX_D.XML or SURVEY.XML gives NoMedium; a failure
// further down only leaves the deliverables at 0 and the medium stays Convertible.
TEST(LoadMedia, OutcomesOfEachLevel) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> mutate;
        Loaded expected;
    } cases[] = {
        {"complete cadastral medium",
         [](auto&) {},
         {"土木200805-01", "地籍201604-01", 1, 1, MediaKind::Convertible}},
        {"no INDEX_D.XML",
         [](auto& r) { Remove(r + "INDEX_D.XML"); },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"INDEX_D.XML is a folder",
         [](auto& r) {
             // The file has to go first, because a folder cannot be made under a name that a file
             // holds.
             Remove(r + "INDEX_D.XML");
             test::MakeFolders(r + "INDEX_D.XML");
         },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"INDEX_D.XML not well-formed",
         [](auto& r) { test::WriteFile(r + "INDEX_D.XML", "<gyomudata><基礎情報>"); },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"INDEX_D.XML without edition",
         [](auto& r) { test::WriteFile(r + "INDEX_D.XML", IndexFile("")); },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"no SURVEY folder",
         [](auto& r) { Remove(r + "SURVEY"); },
         {"土木200805-01", "", 0, 0, MediaKind::NoMedium}},
        {"SURVEY.XML not loadable",
         [](auto& r) { test::WriteFile(r + "SURVEY/SURVEY.XML", "<SURVEY>"); },
         {"土木200805-01", "", 0, 0, MediaKind::NoMedium}},
        {"SURVEY.XML without areas keeps its edition, TISEKI not read",
         [](auto& r) {
             // SURV_TSK.XML and its photo stay on disk here, so the 0 deliverables come from the
             // missing areas. The medium is Convertible all the same.
             test::WriteFile(r + "SURVEY/SURVEY.XML", SurveyFile("地籍201604-01", false));
         },
         {"土木200805-01", "地籍201604-01", 0, 0, MediaKind::Convertible}},
        {"urban guideline: SURV_TSK.XML is not read",
         [](auto& r) { test::WriteFile(r + "SURVEY/SURVEY.XML", SurveyFile("都市201604-01")); },
         {"土木200805-01", "都市201604-01", 1, 0, MediaKind::Convertible}},
        {"no TISEKI folder",
         [](auto& r) { Remove(r + "SURVEY/TISEKI"); },
         {"土木200805-01", "地籍201604-01", 1, 0, MediaKind::Convertible}},
        {"SURV_TSK.XML not loadable",
         [](auto& r) { test::WriteFile(r + "SURVEY/TISEKI/SURV_TSK.XML", "<SURV_DATA"); },
         {"土木200805-01", "地籍201604-01", 1, 0, MediaKind::Convertible}},
        {"index edition outside the table still loads",
         [](auto& r) { test::WriteFile(r + "INDEX_D.XML", IndexFile("土木209912-01")); },
         {"土木209912-01", "地籍201604-01", 1, 1, MediaKind::Convertible}},
        {"fixed names in other letter case (made on Windows)",
         [](auto& r) {
             // Renamed from the inside out: the two paths below SURVEY still use its old spelling,
             // so SURVEY itself must come last. Done first, it would leave them pointing nowhere
             // on a case-sensitive file system.
             std::filesystem::rename(r + "INDEX_D.XML", r + "index_d.xml");
             std::filesystem::rename(r + "SURVEY/SURVEY.XML", r + "SURVEY/Survey.xml");
             std::filesystem::rename(r + "SURVEY/TISEKI", r + "SURVEY/tiseki");
             std::filesystem::rename(r + "SURVEY", r + "survey");
         },
         {"土木200805-01", "地籍201604-01", 1, 1, MediaKind::Convertible}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new medium per case, so that what one case spoils cannot reach the next.
        Medium medium;
        c.mutate(medium.root);
        const Loaded got = Load(medium.root);
        // Compared field by field, so that a failure tells which level went wrong.
        EXPECT_EQ(c.expected.index, got.index);
        EXPECT_EQ(c.expected.survey, got.survey);
        EXPECT_EQ(c.expected.areas, got.areas);
        EXPECT_EQ(c.expected.deliverables, got.deliverables);
        EXPECT_EQ(c.expected.kind, got.kind);
    }
}

// What the medium of Medium loads as.
void ExpectLoaded(const Medium& medium, const CMediaSession& session) {
    // The caller passes the root with two more separators; the session must hold it with just one
    // at the end.
    EXPECT_EQ(medium.root, session.folderPath());
    // Area 2 has no record folder and is dropped; the first remaining area is selected.
    ASSERT_EQ(1, session.GetAreaCount());
    EXPECT_EQ(0, session.selectedAreaIndex());
    EXPECT_EQ("北区①", session.areas().At(0).areaName);
    // Asserted, not expected, since GetDeliverable(0) below needs an element to return.
    ASSERT_EQ(1, session.GetDeliverableCount());
    const SEIKAITEM& item = session.GetDeliverable(0);
    EXPECT_TRUE(item.toRegister);
    // The source path keeps the name on disk, 1004, while registeredName holds the new one; a
    // conversion needs both.
    EXPECT_EQ(medium.root + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF", item.sourcePath);
    EXPECT_EQ("TF1H1001.PDF", item.registeredName);  // renumbered densely
    EXPECT_EQ("杭①", item.subtitle);
}

// Loaded alone (the window) and with the conversion's update of SURV_TSK.XML prepared meanwhile
// (the command line), which shares the one read of the file.
TEST(LoadMedia, FillsTheSessionAsTheWindowShowsIt) {
    for (const bool withUpdate : {false, true}) {
        SCOPED_TRACE(withUpdate ? "with the update prepared" : "alone");
        Medium medium;
        test::ScriptedPrompt prompt;
        test::FaultyFileSystem fs;
        // Must come to 1 in both passes: preparing the update may not open the file a second time.
        int survTskOpens = 0;
        // Runs before each file system operation. The separator in the suffix keeps out longer
        // names that merely end in SURV_TSK.XML.
        fs.beforeEach = [&](long, test::FsOp op, const std::string& path) {
            if (op == test::FsOp::OpenFile && path.ends_with("/SURV_TSK.XML")) ++survTskOpens;
        };
        CMediaSession session(fs, prompt);
        CXmlUpdateAhead update;
        // Trailing separators load the same.
        LoadMedia(session, medium.root + "//", withUpdate ? &update : nullptr);
        EXPECT_EQ(1, survTskOpens);
        // Bytes are there only when the load was given the update object; otherwise the lookup
        // returns null.
        EXPECT_EQ(withUpdate,
                  update.PreparedBytes(medium.root + "SURVEY/TISEKI/SURV_TSK.XML") != nullptr);
        ExpectLoaded(medium, session);
    }
}

TEST(LoadMedia, ASecondLoadStartsFromEmptyLists) {
    Medium medium;
    test::TempFolder empty;
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    LoadMedia(session, medium.root);
    ASSERT_EQ(1, session.GetDeliverableCount());
    // The folder exists but has no INDEX_D.XML, so the load stops at once; whatever the lists
    // still held would be left over from the first load.
    LoadMedia(session, empty.path());
    EXPECT_EQ(0, session.GetDeliverableCount());
    EXPECT_EQ(0, session.GetAreaCount());
    EXPECT_EQ("", session.GetIndexEdition());
    EXPECT_EQ(MediaKind::NoMedium, session.State().kind);
    // An empty folder name is an accepted input and also ends as NoMedium.
    LoadMedia(session, "");
    EXPECT_EQ(MediaKind::NoMedium, session.State().kind);
}

// Loading reads SURV_TSK.XML streamed; a file found not well-formed after its records adds no
// deliverable, as when nothing could be read at all.
TEST(StreamXmlFile, SurvTskFileBrokenAfterItsRecordsAddsNothing) {
    // The well-formed file is read first and gives one deliverable, which proves that the record
    // itself is good. The 0 further down is then due to the missing end tag alone.
    test::TskMedium m;
    m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF");
    const std::string records =
        test::RecordXml({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "一"}}});
    m.WriteTsk(test::TskDocument(records));
    EXPECT_TRUE(ReadSurvTskFile(m.tskPath(), m.session));
    EXPECT_EQ(1, m.session.GetDeliverableCount());

    std::string broken = test::TskDocument(records);
    // The last '<' opens the end tag of the document element, so the record before it stays
    // complete and a streaming reader has passed it before it meets the error.
    broken.resize(broken.rfind('<'));  // the end tag of the document element is cut off
    // Cleared by hand, because ReadSurvTskFile is called here without LoadMedia; the deliverable
    // of the first read would otherwise be counted again.
    m.session.ClearDeliverables();
    m.WriteTsk(broken);
    EXPECT_FALSE(ReadSurvTskFile(m.tskPath(), m.session));
    EXPECT_EQ(0, m.session.GetDeliverableCount());
}

}  // namespace
}  // namespace orvo
