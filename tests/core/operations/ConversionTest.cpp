// The conversion of whole media in temporary folders: Shift_JIS management files, the
// built-in DTD, renamed style sheets, deliverables and SURV_TSK.XML, and the first failing
// step's message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Cp932.h"
#include "FaultyFileSystem.h"
#include "ManagementXml.h"
#include "PublishedDtdTime.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "core/model/MediaSession.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/operations/Conversion.h"
#include "core/operations/MediaLoading.h"
#include "core/operations/PreConversionChecks.h"
#include "core/xml/XmlUpdateAhead.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::ScriptedPrompt;
using Files = std::map<std::string, std::string>;  // path relative to the medium -> bytes

constexpr char kOldIndex[] = "土木200805-01";
constexpr char kNewIndex[] = "土木201603-01";
constexpr char kOldSurvey[] = "地籍201604-01";
constexpr char kNewSurvey[] = "地籍201704-01";
constexpr char kFolder1[] = "SURVEY/TISEKI/WORK/F1PROC_1";

// The management files as a tool writes them (the conversion saves them with CRLF).
std::string IndexXml(const std::string& dtd, const std::string& xsl, const std::string& edition,
                     const std::string& eol = "\n") {
    return test::IndexXml(
        {.edition = edition, .dtd = dtd, .styleSheet = xsl, .layout = {.eol = eol}});
}

std::string SurveyXml(const std::string& xsl, const std::string& edition,
                      const std::string& eol = "\n") {
    return test::SurveyXml({.edition = edition, .styleSheet = xsl, .layout = {.eol = eol}});
}

std::time_t ModifiedTime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
    return st.st_mtime;
}

// A medium at "地籍201604-01" under dir/medium/ with a session as loading it would leave it:
// area 1 in F1PROC_1, the registered photo TF1H1001.PDF, an unregistered TF1H1002.PDF marked
// for deletion, and a new photo from outside the medium to add.
class ConversionTest : public testing::Test {
protected:
    void SetUp() override {
        test::MakeFolders(dir / "work");
        test::MakeFolders(dir / "photos");
        test::MakeFolders(root + kFolder1);
        session.fileOps().SetSleep([](std::chrono::milliseconds) {});
        session.SetFolderPath(root);

        Put("INDEX_D.XML", test::ToCp932(IndexXml("TIND_D01.DTD", "INDE_D04.XSL", kOldIndex)));
        Put("TIND_D01.DTD", "<!-- old dtd -->\n");
        Put("INDE_D04.XSL", "index style");
        Put("SURVEY/SURVEY.XML", test::ToCp932(SurveyXml("SURVEY01.XSL", kOldSurvey)));
        Put("SURVEY/SURVEY01.XSL", "survey style");
        Put("SURVEY/TISEKI/SURV_TSK.XML",
            test::TskDocument(
                test::RecordXml({.sub = "F1PROC_1",
                                 .files = {{"TF1H1001.PDF", "既存"}, {"TF1H1002.PDF", "削除"}}})));
        Put(std::string(kFolder1) + "/TF1H1001.PDF", "photo 1");
        Put(std::string(kFolder1) + "/TF1H1002.PDF", "photo 2");
        test::WriteFile(dir / "photos/new.jpg", "new photo");

        LoadAndEdit(session);
    }

    // Loads the medium into `s` as the window does, then marks the photo TF1H1002.PDF not to
    // be registered and adds the new photo.
    void LoadAndEdit(CMediaSession& s) {
        LoadMedia(s, root);
        ASSERT_EQ(2, s.GetDeliverableCount());
        ASSERT_TRUE(s.GetDeliverable(1).sourcePath.ends_with("/F1PROC_1/TF1H1002.PDF"));
        s.SetMark({1}, false);
        s.AddDeliverable(dir / "photos/new.jpg", 1, "", "新規");
        s.RebuildRegisteredNames();
    }

    void Put(const std::string& relative, const std::string& bytes) {
        test::MakeFolders(std::filesystem::path(root + relative).parent_path().string());
        test::WriteFile(root + relative, bytes);
    }
    std::string Get(const std::string& relative) { return test::ReadFile(root + relative); }

    // Every regular file of the medium.
    Files Snapshot() const { return test::TreeContents(root); }

    void ExpectConvertedIndexAndSurvey() {
        EXPECT_EQ(test::ToCp932(IndexXml("TIND_D04.DTD", "TIND_D04.XSL", kNewIndex, "\r\n")),
                  Get("INDEX_D.XML"));
        EXPECT_EQ(test::ToCp932(SurveyXml("TSUR_D01.XSL", kNewSurvey, "\r\n")),
                  Get("SURVEY/SURVEY.XML"));
        EXPECT_EQ(std::string(BuiltInDtdImage()), Get("TIND_D04.DTD"));
        EXPECT_EQ(test::PublishedDtdTime(), ModifiedTime(root + "TIND_D04.DTD"));
    }

    test::TempFolder dir;
    const std::string root = dir / "medium/";
    FaultyFileSystem fs;
    ScriptedPrompt prompt;
    CMediaSession session{fs, prompt, dir / "work"};
};

TEST_F(ConversionTest, CadastralMediumIsConvertedWithItsDeliverables) {
    int listed = 0;  // listings of the record folder
    fs.beforeEach = [&](long, FsOp op, const std::string& path) {
        if (op == FsOp::ListFolder && path.find("F1PROC_1") != std::string::npos) ++listed;
    };
    ASSERT_TRUE(ConvertMedia(session));
    fs.beforeEach = nullptr;
    // The check before the first change and the placement share one listing.
    EXPECT_EQ(1, listed);
    EXPECT_TRUE(prompt.texts().empty());
    ExpectConvertedIndexAndSurvey();

    Files files = Snapshot();
    const std::string tsk = test::FromCp932(files["SURVEY/TISEKI/SURV_TSK.XML"]);
    EXPECT_NE(std::string::npos, tsk.find("<地籍調査成果ファイル名>TF1H1001.PDF<"));
    EXPECT_NE(std::string::npos, tsk.find("<地籍調査成果ファイル名>TF1H1002.JPG<"));
    EXPECT_EQ(std::string::npos, tsk.find("削除"));
    files.erase("SURVEY/TISEKI/SURV_TSK.XML");
    const Files expected = {
        {"INDEX_D.XML", Get("INDEX_D.XML")},
        {"TIND_D04.DTD", std::string(BuiltInDtdImage())},
        {"TIND_D04.XSL", "index style"},
        {"SURVEY/SURVEY.XML", Get("SURVEY/SURVEY.XML")},
        {"SURVEY/TSUR_D01.XSL", "survey style"},
        {std::string(kFolder1) + "/TF1H1001.PDF", "photo 1"},
        {std::string(kFolder1) + "/TF1H1002.JPG", "new photo"},
    };
    EXPECT_EQ(expected, files);
}

TEST_F(ConversionTest, ConvertedMediumIsConvertedAgain) {
    ASSERT_TRUE(ConvertMedia(session));
    // Load the converted medium again, with one more photo to add.
    CMediaSession again{fs, prompt, dir / "work"};
    LoadMedia(again, root);
    EXPECT_EQ(kNewIndex, again.GetIndexEdition());
    EXPECT_EQ(kNewSurvey, again.GetSurveyEdition());
    ASSERT_EQ(2, again.GetDeliverableCount());
    test::WriteFile(dir / "photos/more.pdf", "more");
    again.AddDeliverable(dir / "photos/more.pdf", 1, "", "追加");
    again.RebuildRegisteredNames();
    Put("TIND_D04.DTD", "changed");

    ASSERT_TRUE(ConvertMedia(again));
    EXPECT_TRUE(prompt.texts().empty());
    ExpectConvertedIndexAndSurvey();
    EXPECT_EQ("index style", Get("TIND_D04.XSL"));
    EXPECT_EQ("survey style", Get("SURVEY/TSUR_D01.XSL"));
    // Every row is in its record folder under its name, and listed.
    const std::string tsk = test::FromCp932(Get("SURVEY/TISEKI/SURV_TSK.XML"));
    const char* contents[] = {"photo 1", "new photo", "more"};
    for (int row = 0; row < 3; ++row) {
        const std::string& name = again.GetDeliverable(row).registeredName;
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(contents[row], Get(std::string(kFolder1) + "/" + name));
        EXPECT_NE(std::string::npos, tsk.find("<地籍調査成果ファイル名>" + name + "<")) << name;
    }
}

TEST_F(ConversionTest, SurvTskChangedWhileDeliverablesArePlacedIsUpdatedFromItsNewContent) {
    // The new SURV_TSK.XML is worked out during the placement; an edit made meanwhile must not
    // be lost to it.
    bool edited = false;
    fs.beforeEach = [&](long, FsOp op, const std::string& path) {
        if (edited || op == FsOp::ListFolder || path.find(kFolder1) == std::string::npos) return;
        edited = true;
        Put("SURVEY/TISEKI/SURV_TSK.XML",
            test::TskDocument(
                test::RecordXml({.sub = "F1PROC_1",
                                 .files = {{"TF1H1001.PDF", "既存"}, {"TF1H1002.PDF", "削除"}}}) +
                "<!-- edited meanwhile -->"));
    };
    ASSERT_TRUE(ConvertMedia(session));
    ASSERT_TRUE(edited);
    const std::string tsk = test::FromCp932(Get("SURVEY/TISEKI/SURV_TSK.XML"));
    EXPECT_NE(std::string::npos, tsk.find("edited meanwhile"));
    EXPECT_NE(std::string::npos, tsk.find("<地籍調査成果ファイル名>TF1H1002.JPG<"));
    EXPECT_EQ(std::string::npos, tsk.find("削除"));
}

TEST_F(ConversionTest, SurvTskParsedDuringTheLoadIsUsedOnlyWhileTheFileHoldsWhatWasParsed) {
    const std::string survTsk = root + "SURVEY/TISEKI/SURV_TSK.XML";
    const struct {
        const char* name;
        bool changed;
        bool startedBeforeTheChecks;  // as orvo-convert starts it: the work overlaps them
    } cases[] = {{"unchanged", false, false},
                 {"changed after the load", true, false},
                 {"started before the checks", false, true},
                 {"started before the checks, changed meanwhile", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool changed = c.changed;
        const Files before = Snapshot();
        CMediaSession s{fs, prompt, dir / "work"};
        s.fileOps().SetSleep([](std::chrono::milliseconds) {});
        CXmlUpdateAhead ahead;
        LoadMedia(s, root, &ahead);
        s.SetMark({1}, false);
        s.RebuildRegisteredNames();
        CConversionAhead started;
        if (c.startedBeforeTheChecks) {
            started.Start(s, &ahead);
            prompt.Then(MsgAnswer::Yes);  // delete the unmarked file
            ASSERT_TRUE(CheckBeforeConversion(s));
        }
        if (changed)
            Put("SURVEY/TISEKI/SURV_TSK.XML",
                before.at("SURVEY/TISEKI/SURV_TSK.XML") + "<!-- edited after the load -->");
        int opened = 0;
        fs.beforeEach = [&](long, FsOp op, const std::string& path) {
            if (op == FsOp::OpenFile && path == survTsk) ++opened;
        };
        ASSERT_TRUE(c.startedBeforeTheChecks ? ConvertMedia(s, started) : ConvertMedia(s, &ahead));
        fs.beforeEach = nullptr;
        // Read once, to see it unchanged before the write; read again to be updated afresh.
        EXPECT_EQ(changed ? 2 : 1, opened);
        const std::string tsk = test::FromCp932(Get("SURVEY/TISEKI/SURV_TSK.XML"));
        EXPECT_EQ(changed, tsk.find("edited after the load") != std::string::npos);
        EXPECT_NE(std::string::npos, tsk.find("<地籍調査成果ファイル名>TF1H1001.PDF<"));
        EXPECT_EQ(std::string::npos, tsk.find("削除"));
        EXPECT_FALSE(test::Exists(root + kFolder1 + "/TF1H1002.PDF"));
        // Back to the medium as it was for the next round.
        std::filesystem::remove_all(root);
        for (const auto& [relative, bytes] : before) Put(relative, bytes);
    }
}

TEST_F(ConversionTest, MountainVillageMediumLeavesTisekiAlone) {
    Put("SURVEY/SURVEY.XML", test::ToCp932(SurveyXml("SURVEY01.XSL", "山村201604-01")));
    LoadMedia(session, root);
    ASSERT_EQ("山村201604-01", session.GetSurveyEdition());
    // Entries that would move and delete files in TISEKI on a cadastral medium.
    session.AddDeliverable(root + kFolder1 + "/TF1H1002.PDF", 1, "", "削除");
    session.SetMark({0}, false);
    session.AddDeliverable(dir / "photos/new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();

    std::vector<std::string> tisekiCalls;
    fs.beforeEach = [&](long, FsOp, const std::string& path) {
        if (path.find("TISEKI") != std::string::npos) tisekiCalls.push_back(path);
    };
    const Files before = Snapshot();

    ASSERT_TRUE(ConvertMedia(session));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_TRUE(tisekiCalls.empty()) << tisekiCalls.front();
    EXPECT_EQ(test::ToCp932(SurveyXml("TSUR_D01.XSL", "山村201704-01", "\r\n")),
              Get("SURVEY/SURVEY.XML"));
    Files after = Snapshot();
    for (const auto& [path, bytes] : before) {
        if (path.find("TISEKI") != std::string::npos) {
            EXPECT_EQ(bytes, after[path]) << path;
        }
    }
    EXPECT_FALSE(test::Exists(root + kFolder1 + "/TF1H1002.JPG"));
}

TEST_F(ConversionTest, IndexEditionOutsideTheTableIsKept) {
    Put("INDEX_D.XML", test::ToCp932(IndexXml("TIND_D01.DTD", "INDE_D04.XSL", "土木209912-01")));
    LoadMedia(session, root);
    EXPECT_EQ("土木209912-01", session.GetIndexEdition());
    ASSERT_TRUE(ConvertMedia(session));
    EXPECT_EQ(test::ToCp932(IndexXml("TIND_D04.DTD", "TIND_D04.XSL", "土木209912-01", "\r\n")),
              Get("INDEX_D.XML"));
}

// Names in other letter cases resolve to the medium's entries; the text replacement itself
// is case-sensitive, and renamed files get the exact new names.
TEST_F(ConversionTest, NamesInOtherCaseResolve) {
    namespace sfs = std::filesystem;
    sfs::rename(root + "INDEX_D.XML", root + "index_d.xml");
    Put("index_d.xml", test::ToCp932(IndexXml("tind_d01.dtd", "INDE_D04.XSL", kOldIndex)));
    sfs::rename(root + "TIND_D01.DTD", root + "tind_d01.dtd");
    sfs::rename(root + "SURVEY/SURVEY01.XSL", root + "SURVEY/survey01.xsl");
    sfs::rename(root + "SURVEY/SURVEY.XML", root + "SURVEY/Survey.xml");
    sfs::rename(root + "SURVEY/TISEKI/SURV_TSK.XML", root + "SURVEY/TISEKI/surv_tsk.xml");
    sfs::rename(root + "SURVEY", root + "survey");
    LoadAndEdit(session);

    ASSERT_TRUE(ConvertMedia(session));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(test::ToCp932(IndexXml("tind_d01.dtd", "TIND_D04.XSL", kNewIndex, "\r\n")),
              Get("index_d.xml"));
    EXPECT_EQ(std::string(BuiltInDtdImage()), Get("TIND_D04.DTD"));
    EXPECT_EQ("survey style", Get("survey/TSUR_D01.XSL"));
    EXPECT_EQ(test::ToCp932(SurveyXml("TSUR_D01.XSL", kNewSurvey, "\r\n")),
              Get("survey/Survey.xml"));
    EXPECT_NE(std::string::npos,
              test::FromCp932(Get("survey/TISEKI/surv_tsk.xml")).find("TF1H1002.JPG"));
    for (const char* absent : {"INDEX_D.XML", "tind_d01.dtd", "SURVEY", "survey/survey01.xsl"})
        EXPECT_FALSE(test::Exists(root + absent)) << absent;
}

struct FailureCase {
    const char* name;
    std::string removeFile;  // relative to the medium
    std::string addFile;
    FsOp faultOp;
    std::string faultPath;              // empty: no fault
    std::vector<std::string> messages;  // prefixes of the texts shown, in order
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kRenameRetry = "ファイルを名称変更できません。";

const FailureCase kFailures[] = {
    {"NoIndexFile",
     "INDEX_D.XML",
     "",
     FsOp::Stat,
     "",
     {"INDEX_D.XMLファイルの変更に失敗しました。"}},
    // A rename the check before the first change cannot foresee fails (a name already taken
    // stops the conversion before it starts).
    {"DtdNotRenamed",
     "",
     "",
     FsOp::RenameNoReplace,
     "/TIND_D04.DTD",
     {kRenameRetry, "ファイル名の変更に失敗しました。[TIND_D01.DTD]>[TIND_D04.DTD]"}},
    {"DtdNotCreated",
     "",
     "",
     FsOp::OpenFile,
     "/.orvo-dtd-",  // the new DTD is written beside the old one first
     {"TIND_D04.DTDファイルの作成に失敗しました。[-4]"}},
    {"IndexStyleSheetNotRenamed",
     "",
     "",
     FsOp::RenameNoReplace,
     "/TIND_D04.XSL",
     {kRenameRetry, "ファイル名の変更に失敗しました。[INDE_D04.XSL]>[TIND_D04.XSL]"}},
    {"NoSurveyFile",
     "SURVEY/SURVEY.XML",
     "",
     FsOp::Stat,
     "",
     {"SURVEY.XMLファイルの変更に失敗しました。"}},
    {"SurveyStyleSheetNotRenamed",
     "",
     "",
     FsOp::RenameNoReplace,
     "/TSUR_D01.XSL",
     {kRenameRetry, "ファイル名の変更に失敗しました。[SURVEY01.XSL]>[TSUR_D01.XSL]"}},
    {"NoSurvTskFile",
     "SURVEY/TISEKI/SURV_TSK.XML",
     "",
     FsOp::Stat,
     "",
     {"SURV_TSK.XMLファイルの変更に失敗しました。"}},
    {"IndexTextReplacementFails",
     "",
     "",
     FsOp::OpenFile,
     "/.orvo-journal/work/",  // the work file of the text replacement
     {"INDEX_D.XMLファイルの変更に失敗しました。"}},
};

const std::string kPutBack = "変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。";

class ConversionFailure : public ConversionTest, public testing::WithParamInterface<FailureCase> {};

// The failing step shows its message, then every change is undone and the user is told so.
TEST_P(ConversionFailure, FailingStepShowsItsMessageAndTheMediumIsPutBack) {
    const FailureCase& c = GetParam();
    if (!c.removeFile.empty()) std::filesystem::remove(root + c.removeFile);
    if (!c.addFile.empty()) Put(c.addFile, "there already");
    if (!c.faultPath.empty()) fs.Fail(c.faultOp, EACCES, c.faultPath, 0, -1);
    const test::Tree before = test::SnapshotTree(root);

    EXPECT_FALSE(ConvertMedia(session));
    const auto& shown = prompt.shown();
    ASSERT_EQ(c.messages.size() + 1, shown.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(0u, shown[i].text.find(c.messages[i])) << shown[i].text;
    }
    const auto& failed = shown[c.messages.size() - 1];
    EXPECT_EQ(c.messages.back(), failed.text);
    EXPECT_EQ(MsgIcon::Error, failed.icon);
    EXPECT_EQ(MsgButtons::Ok, failed.buttons);
    EXPECT_EQ(kPutBack, shown.back().text);
    EXPECT_EQ(MsgIcon::Warning, shown.back().icon);
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
}

INSTANTIATE_TEST_SUITE_P(Table, ConversionFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing is undone: a later failure leaves the earlier steps done.
// The last step fails after every photo was placed: all of it is undone, the photo marked
// for deletion included.
TEST_F(ConversionTest, MissingSurvTskFailsAfterEverythingElseAndAllIsUndone) {
    std::filesystem::remove(root + "SURVEY/TISEKI/SURV_TSK.XML");
    const test::Tree before = test::SnapshotTree(root);
    EXPECT_FALSE(ConvertMedia(session));
    EXPECT_EQ((std::vector<std::string>{"SURV_TSK.XMLファイルの変更に失敗しました。", kPutBack}),
              prompt.texts());
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
    EXPECT_EQ("photo 2", Get(std::string(kFolder1) + "/TF1H1002.PDF"));
    // The rows read their files where they are again.
    EXPECT_EQ(dir / "photos/new.jpg", session.GetDeliverable(2).sourcePath);
}

// The last change of the placement, a rename on a write-behind lane, fails and nothing after
// it in the placement notices: the end of the lanes asks, and after Cancel the conversion is
// undone instead of committed.
TEST_F(ConversionTest, LaneFailureSeenAtTheEndOfThePlacementUndoesTheConversion) {
    CMediaSession s{fs, prompt, dir / "work"};
    s.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(s, root);
    ASSERT_EQ(2, s.GetDeliverableCount());
    s.SetMark({0}, false);  // TF1H1001.PDF deleted, then TF1H1002.PDF renamed to it
    s.RebuildRegisteredNames();
    fs.Fail(FsOp::RenameNoReplace, EIO, "/TF1H1002.PDF\n", 0, -1);
    const test::Tree before = test::SnapshotTree(root);

    EXPECT_FALSE(ConvertMedia(s));
    const std::vector<std::string> texts = prompt.texts();
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(0u, texts[0].find(kRenameRetry)) << texts[0];
    EXPECT_EQ(kPutBack, texts[1]);
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(root)));
}

// A row whose file is saved aside before another row's deletion reads the saved copy during
// the placement; once all is undone it reads its file where it was again.
TEST_F(ConversionTest, RolledBackRowsReadTheirFilesWhereTheyWere) {
    session.AddDeliverable(root + kFolder1 + "/TF1H1002.PDF", 1, "", "残す");
    session.RebuildRegisteredNames();
    std::filesystem::remove(root + "SURVEY/TISEKI/SURV_TSK.XML");  // the last step fails
    std::vector<std::string> sources;
    for (int row = 0; row < session.GetDeliverableCount(); ++row)
        sources.push_back(session.GetDeliverable(row).sourcePath);
    EXPECT_FALSE(ConvertMedia(session));
    for (int row = 0; row < session.GetDeliverableCount(); ++row)
        EXPECT_EQ(sources[static_cast<std::size_t>(row)], session.GetDeliverable(row).sourcePath);
}

TEST_F(ConversionTest, NoDtdFileIsCreatedWhenTheMediumHasNone) {
    std::filesystem::remove(root + "TIND_D01.DTD");
    ASSERT_TRUE(ConvertMedia(session));
    EXPECT_FALSE(test::Exists(root + "TIND_D04.DTD"));
}

}  // namespace
}  // namespace orvo
