// Loading whole media: which levels are read, what ends up in the session, and that a load
// starts from empty lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Cp932.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "core/io/FileSystem.h"
#include "core/model/MediaSession.h"
#include "core/operations/MediaLoading.h"

namespace orvo {
namespace {

// The text is put together first and converted last, so the bytes of the body match the encoding
// that the declaration names.
std::string Sjis(const std::string& root, const std::string& body) {
    return test::ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<" + root + ">\r\n" +
                         body + "\r\n</" + root + ">\r\n");
}

// An empty edition still writes the element, just with no text in it, which is what the case
// without an edition uses.
std::string IndexXml(const std::string& edition = "土木200805-01") {
    return Sjis("gyomudata", "<基礎情報><適用要領基準>" + edition + "</適用要領基準></基礎情報>");
}

// Area 1 has both a place entry and a survey entry that names its record folder; area 2 has only
// the place entry. Without areas just the edition is left.
std::string SurveyXml(const std::string& edition, bool withArea = true) {
    std::string body = "<基礎情報><適用要領基準>" + edition + "</適用要領基準></基礎情報>";
    if (withArea) {
        // The ① is in code page 932 but not in the basic JIS X 0208 set, so the area name also
        // tests the decoding of the extended characters.
        body +=
            "<場所情報><測量区域番号>1</測量区域番号><測量区域名>北区①</測量区域名></場所情報>"
            "<測量情報><測量区域No>1</測量区域No><地籍調査細区分>細部図根測量</地籍調査細区分>"
            "<地籍調査記録フォルダパス名>SURVEY/TISEKI/WORK/F1PROC_1</地籍調査記録フォルダパス名>"
            "</測量情報>"
            "<場所情報><測量区域番号>2</測量区域番号><測量区域名>南区</測量区域名></場所情報>";
    }
    return Sjis("SURVEY", body);
}

// The three folder names in the record spell TISEKI/WORK/F1PROC_1, the folder that SurveyXml gives
// area 1. The photo is numbered 1004 on purpose, so that renumbering it to 1001 is visible.
std::string TskXml() {
    return Sjis("SURV_DATA",
                "<地籍調査成果情報><地籍調査区分フォルダ名>TISEKI</地籍調査区分フォルダ名>"
                "<地籍調査成果区分フォルダ名>WORK</地籍調査成果区分フォルダ名>"
                "<地籍調査細区分フォルダ名>F1PROC_1</地籍調査細区分フォルダ名>"
                "<地籍調査成果名称>測量標の設置状況写真</地籍調査成果名称>"
                "<成果ファイル情報><地籍調査成果ファイル名>TF1H1004.PDF</地籍調査成果ファイル名>"
                "<地籍調査成果ファイル名副題>杭①</地籍調査成果ファイル名副題></成果ファイル情報>"
                "</地籍調査成果情報>");
}

// A medium with a registered photo; `mutate` then spoils it for a case.
struct Medium {
    // temp must be declared before root, because members are initialised in this order and root is
    // built from it.
    test::TempFolder temp;
    std::string root = temp / "media/";

    // The photo is written under the same folder and name that the record lists, so the unspoiled
    // medium yields one deliverable.
    Medium() {
        test::MakeFolders(root + "SURVEY/TISEKI/WORK/F1PROC_1");
        test::WriteFile(root + "INDEX_D.XML", IndexXml());
        test::WriteFile(root + "SURVEY/SURVEY.XML", SurveyXml("地籍201604-01"));
        test::WriteFile(root + "SURVEY/TISEKI/SURV_TSK.XML", TskXml());
        test::WriteFile(root + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF", "%PDF");
    }
};

// Plain values taken from a session, so they can be compared after it is gone. Both Load and the
// case table fill the members by position, so their order must not change.
struct Loaded {
    std::string index, survey;
    int areas;
    int deliverables;
    MediaKind kind;
};

// Each call uses a new session and prompt, so nothing carries over from one case to the next. The
// scripted prompt also proves that even a spoiled medium is loaded silently.
Loaded Load(const std::string& folder) {
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    LoadMedia(session, folder);
    EXPECT_TRUE(prompt.shown().empty()) << "loading never shows a message";
    return {session.GetIndexEdition(), session.GetSurveyEdition(), session.GetAreaCount(),
            session.GetDeliverableCount(), session.State().kind};
}

// remove_all takes a single file as well as a folder with everything below it, and a path that
// does not exist is no error.
void Remove(const std::string& path) {
    std::filesystem::remove_all(path);
}

// The expected values show how far a load got. A bad index leaves everything empty; a bad
// SURVEY.XML keeps the index edition but still gives NoMedium; a bad TISEKI level costs only the
// deliverables, leaving 1 area, 0 deliverables and Convertible.
TEST(LoadMedia, OutcomesOfEachLevel) {
    const struct {
        const char* name;
        // Receives the root with its trailing slash, so names can be appended directly.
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
             // The file has to go first, since a folder cannot be created under a name that is
             // taken.
             Remove(r + "INDEX_D.XML");
             test::MakeFolders(r + "INDEX_D.XML");
         },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"INDEX_D.XML not well-formed",
         [](auto& r) { test::WriteFile(r + "INDEX_D.XML", "<gyomudata><基礎情報>"); },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"INDEX_D.XML without edition",
         [](auto& r) { test::WriteFile(r + "INDEX_D.XML", IndexXml("")); },
         {"", "", 0, 0, MediaKind::NoMedium}},
        {"no SURVEY folder",
         [](auto& r) { Remove(r + "SURVEY"); },
         {"土木200805-01", "", 0, 0, MediaKind::NoMedium}},
        {"SURVEY.XML not loadable",
         [](auto& r) { test::WriteFile(r + "SURVEY/SURVEY.XML", "<SURVEY>"); },
         {"土木200805-01", "", 0, 0, MediaKind::NoMedium}},
        {"SURVEY.XML without areas keeps its edition, TISEKI not read",
         [](auto& r) {
             // The TISEKI tree stays complete here, so the 0 deliverables come from the missing
             // areas and not from a missing file.
             test::WriteFile(r + "SURVEY/SURVEY.XML", SurveyXml("地籍201604-01", false));
         },
         {"土木200805-01", "地籍201604-01", 0, 0, MediaKind::Convertible}},
        {"urban guideline: SURV_TSK.XML is not read",
         [](auto& r) { test::WriteFile(r + "SURVEY/SURVEY.XML", SurveyXml("都市201604-01")); },
         {"土木200805-01", "都市201604-01", 1, 0, MediaKind::Convertible}},
        {"no TISEKI folder",
         [](auto& r) { Remove(r + "SURVEY/TISEKI"); },
         {"土木200805-01", "地籍201604-01", 1, 0, MediaKind::Convertible}},
        {"SURV_TSK.XML not loadable",
         [](auto& r) { test::WriteFile(r + "SURVEY/TISEKI/SURV_TSK.XML", "<SURV_DATA"); },
         {"土木200805-01", "地籍201604-01", 1, 0, MediaKind::Convertible}},
        {"index edition outside the table still loads",
         [](auto& r) { test::WriteFile(r + "INDEX_D.XML", IndexXml("土木209912-01")); },
         {"土木209912-01", "地籍201604-01", 1, 1, MediaKind::Convertible}},
        {"fixed names in other letter case (made on Windows)",
         [](auto& r) {
             // The outer SURVEY folder is renamed last, because the two renames before it still
             // reach their targets through its old name.
             std::filesystem::rename(r + "INDEX_D.XML", r + "index_d.xml");
             std::filesystem::rename(r + "SURVEY/SURVEY.XML", r + "SURVEY/Survey.xml");
             std::filesystem::rename(r + "SURVEY/TISEKI", r + "SURVEY/tiseki");
             std::filesystem::rename(r + "SURVEY", r + "survey");
         },
         {"土木200805-01", "地籍201604-01", 1, 1, MediaKind::Convertible}},
    };
    // Every case spoils a fresh medium of its own, so the order of the table does not matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Medium medium;
        c.mutate(medium.root);
        const Loaded got = Load(medium.root);
        // EXPECT instead of ASSERT lets one run report all differing values of a case, and the
        // later cases still run.
        EXPECT_EQ(c.expected.index, got.index);
        EXPECT_EQ(c.expected.survey, got.survey);
        EXPECT_EQ(c.expected.areas, got.areas);
        EXPECT_EQ(c.expected.deliverables, got.deliverables);
        EXPECT_EQ(c.expected.kind, got.kind);
    }
}

// Looks at the contents of the session after one good load, where the table above compares only
// counts, editions and the kind.
TEST(LoadMedia, FillsTheSessionAsTheWindowShowsIt) {
    Medium medium;
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    LoadMedia(session, medium.root + "//");  // trailing separators load the same
    // root already ends in a slash, so the load was given three; the session keeps exactly one.
    EXPECT_EQ(medium.root, session.folderPath());
    // Area 2 has no record folder and is dropped; the first remaining area is selected.
    ASSERT_EQ(1, session.GetAreaCount());
    EXPECT_EQ(0, session.selectedAreaIndex());
    EXPECT_EQ("北区①", session.areas().At(0).areaName);
    // ASSERT stops the test here if the list is empty, before element 0 is read.
    ASSERT_EQ(1, session.GetDeliverableCount());
    const SEIKAITEM& item = session.GetDeliverable(0);
    EXPECT_TRUE(item.toRegister);
    // sourcePath keeps the name on disk, TF1H1004.PDF, while registeredName is the number the
    // photo gets: the first in its folder, so 1001.
    EXPECT_EQ(medium.root + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF", item.sourcePath);
    EXPECT_EQ("TF1H1001.PDF", item.registeredName);  // renumbered densely
    EXPECT_EQ("杭①", item.subtitle);
}

// Reuses one session on purpose: a good medium first, then a folder without any index file.
TEST(LoadMedia, ASecondLoadStartsFromEmptyLists) {
    Medium medium;
    test::TempFolder empty;
    test::ScriptedPrompt prompt;
    CMediaSession session(RealFileSystem(), prompt);
    LoadMedia(session, medium.root);
    // Without this check the zeros below would prove nothing, as the lists might never have been
    // filled.
    ASSERT_EQ(1, session.GetDeliverableCount());
    LoadMedia(session, empty.path());
    EXPECT_EQ(0, session.GetDeliverableCount());
    EXPECT_EQ(0, session.GetAreaCount());
    EXPECT_EQ("", session.GetIndexEdition());
    EXPECT_EQ(MediaKind::NoMedium, session.State().kind);
    LoadMedia(session, "");
    EXPECT_EQ(MediaKind::NoMedium, session.State().kind);
}

}  // namespace
}  // namespace orvo
