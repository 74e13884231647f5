// Hostile and broken media: what loading shows, what the convert command says, and that a
// refused or stopped conversion leaves the medium (and everything outside it) as it was.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "FaultyFileSystem.h"
#include "MediumFixture.h"
#include "core/base/ErrorText.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/operations/TextFileEncoding.h"

namespace orvo {
namespace {

namespace sfs = std::filesystem;
using test::CadastralMedium;
using test::FaultyFileSystem;
using test::FsOp;
using test::kRecordFolder;
using test::RunResult;

// These texts are compared whole with what the prompt recorded, so a change of wording in the
// program has to be repeated here.
const std::string kIndexFailed = "INDEX_D.XMLファイルの変更に失敗しました。";
const std::string kSurveyFailed = "SURVEY.XMLファイルの変更に失敗しました。";
const std::string kTskFailed = "SURV_TSK.XMLファイルの変更に失敗しました。";
const std::string kCannotWrite = "納品媒体フォルダへ書き込むことができません。";
const std::string kNotStarted =
    "変換を開始できませんでした。納品媒体フォルダは変更していません。\n"
    "次の問題を解決してから、もう一度変換してください。\n";
const std::string kPutBack = "変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。";
// Used only to take the delete question out of the recorded texts. It must match to the last
// character, or the question would count as part of the outcome.
const std::string kAskDelete =
    "既に納品媒体に登録されている成果で、変換対象外に指定されている成果があります。"
    "変換を実行すると、これらのファイルを納品媒体から削除します。\n"
    "削除したファイルを復帰することはできません。\n\n"
    "処理を続行してもよろしいですか？";

// Both paths and the system's error text are part of the message, so a case also proves which file
// failed and with which errno.
std::string CopyRetry(const std::string& from, const std::string& to, int err) {
    return "ファイルをコピーできません。\n\nコピー元ファイル:\n" + from + "\nコピー先ファイル:\n" +
           to + "\n\n" + SystemErrorText(err);
}
std::string DeleteRetry(const std::string& path, int err) {
    return "ファイルを削除できません。\n\nファイル:\n" + path + "\n\n" + SystemErrorText(err);
}

// Replaces the first `marker` in `bytes` (a fixture in CP932) by raw bytes.
std::string Patch(std::string bytes, const std::string& marker, const std::string& raw) {
    // The marker must be given in the encoding of bytes: ASCII text as it stands, Japanese text
    // through ToCp932.
    const auto at = bytes.find(marker);
    // Without the throw, a changed fixture would leave a case unspoilt and its test would check an
    // ordinary medium.
    if (at == std::string::npos) throw std::runtime_error("marker not found: " + marker);
    // The replacement may have another length: GAIJI, 5 bytes, can give way to one character of 2
    // bytes.
    return bytes.replace(at, marker.size(), raw);
}

// SURVEY.XML in CP932 whose area 1 has the record folder `folder`.
std::string SurveyWithFolder(const std::string& folder, const std::string& areaName = "一区") {
    return test::ToCp932(test::SurveyXml({.areas = {{1, areaName, folder}}}));
}

std::string TskWith(const std::string& body) {
    return test::TskDocument(body);
}
std::string PhotoRecord(const std::vector<test::TskFile>& files,
                        const std::string& sub = "F1PROC_1") {
    // Fields that are not named here keep the defaults of the fixture.
    return test::RecordXml({.sub = sub, .files = files});
}

// The link takes the old name and points to the moved item, so reading through it finds the same
// content as before. Only a check for links can tell the difference.
void MoveToOutside(const CadastralMedium& m, const std::string& relative,
                   const std::string& outsideName) {
    sfs::rename(m.root + relative, m.outside + outsideName);
    sfs::create_symlink(m.outside + outsideName, m.root + relative);
}

// The file inside makes the folder non-empty, so a plain remove cannot take it away, and it gives
// the cases something whose bytes they can compare.
void ReplaceByFolder(const CadastralMedium& m, const std::string& relative) {
    sfs::remove(m.root + relative);
    test::MakeFolders(m.root + relative);
    test::WriteFile(m.root + relative + "/keep", "kept");
}
void ReplaceByFile(const CadastralMedium& m, const std::string& relative) {
    // remove_all, because what stands there may be a folder with content.
    sfs::remove_all(m.root + relative);
    test::WriteFile(m.root + relative, "a file");
}

using Spoil = std::function<void(CadastralMedium&)>;
using Edit = std::function<void(CMediaSession&, const CadastralMedium&)>;
using Texts = std::function<std::vector<std::string>(const CadastralMedium&)>;
using Check = std::function<void(const CadastralMedium&, CMediaSession&)>;

// Adds the outside photo to area 1 (when the medium has it).
void AddNewPhoto(CMediaSession& s, const CadastralMedium& m) {
    if (s.FindAreaIndex(1) >= 0) s.AddDeliverable(m.outside + "new.jpg", 1, "", "新規");
}
// The unmarked row 0 is the first photo loaded from the medium, as the new one is added behind it.
// A conversion then has to delete one file and add another, and it asks the delete question as
// well.
void AddAndUnmarkFirst(CMediaSession& s, const CadastralMedium& m) {
    AddNewPhoto(s, m);
    s.SetMark({0}, false);
}

// One spoilt medium and all that is expected of it. The functions run in a fixed order: spoil
// before loading, edit after it, faults just before the conversion, and check at the very end.
// Loading therefore never meets an injected error.
struct BadCase {
    const char* name;
    Spoil spoil;
    MediaKind kind;    // after loading
    int deliverables;  // rows loaded
    RunResult result;
    // The closing text, put back or finished normally, is added by the test and must not be listed
    // in a row.
    Texts texts;  // every text shown after the confirmation (a failure then puts the medium back)
    // Compared with the medium as spoil left it. This matters for rows that end in Converted,
    // since in the others the whole medium must be the same.
    std::vector<std::string> unchanged = {};  // files of the medium that keep their bytes
    Edit edit = AddNewPhoto;
    std::function<void(FaultyFileSystem&, const CadastralMedium&)> faults = {};
    Check check = {};
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

Texts None() {
    return [](const CadastralMedium&) { return std::vector<std::string>{}; };
}
// The lambda keeps its own copy of the text, because it is called long after the parameter is
// gone.
Texts Just(std::string text) {
    return [text](const CadastralMedium&) { return std::vector<std::string>{text}; };
}
// The conversion refuses before its first change, naming what is in its way.
Texts NotStarted(std::string reason) {
    // The shared beginning does a second job: the test recognises it and then expects no text
    // about putting the medium back.
    return Just(kNotStarted + "・" + reason);
}

// Paths are relative to the medium's root. These strings stand above the table because its rows
// copy them while the table is being initialised.
const std::string kTsk = "SURVEY/TISEKI/SURV_TSK.XML";
const std::string kPhoto1 = std::string(kRecordFolder) + "/TF1H1001.PDF";
const std::string kPhoto2 = std::string(kRecordFolder) + "/TF1H1002.PDF";

// The record of an area that was not loaded stays in SURV_TSK.XML as it was.
void RecordStays(const CadastralMedium& m, CMediaSession&) {
    // The search includes the tag ends around the name, so a subtitle that merely contains the
    // file name does not satisfy it.
    const std::string tsk = test::FromCp932(m.Get(kTsk));
    EXPECT_NE(std::string::npos, tsk.find(">TF1H1001.PDF<")) << tsk;
    EXPECT_NE(std::string::npos, tsk.find(">TF1H1002.PDF<")) << tsk;
}

// Rows fall into a few patterns. If the index or SURVEY.XML cannot be read there is no medium,
// nothing is loaded and the command is disabled. If only SURV_TSK.XML is unreadable, the medium
// still counts as convertible with 0 rows, and the conversion fails later and is rolled back.
const BadCase kCases[] = {
    // Not well-formed.
    {"IndexNotWellFormed",
     [](CadastralMedium& m) { m.Put("INDEX_D.XML", test::ToCp932("<gyomudata><基礎情報>")); },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    {"SurveyNotWellFormed",
     [](CadastralMedium& m) { m.Put("SURVEY/SURVEY.XML", "<SURVEY><a></b></SURVEY>"); },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    {"SurvTskNotWellFormed",
     [](CadastralMedium& m) { m.Put(kTsk, test::ToCp932("<SURV_DATA><地籍調査成果情報>")); },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     Just(kTskFailed),
     {kTsk, kPhoto1, kPhoto2}},
    // Encoding declarations that lie, or name nothing known.
    {"IndexUtf8DeclaredShiftJis",
     [](CadastralMedium& m) { m.Put("INDEX_D.XML", test::IndexXml()); }, MediaKind::NoMedium, 0,
     RunResult::Disabled, None()},
    {"SurveyShiftJisDeclaredUtf8",
     [](CadastralMedium& m) {
         // Only the declared name changes. The Japanese text keeps its CP932 bytes, which are
         // malformed as UTF-8: 一 is 88 EA, and 88 cannot begin a character.
         m.Put("SURVEY/SURVEY.XML", Patch(m.Get("SURVEY/SURVEY.XML"), "Shift_JIS", "UTF-8"));
     },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    {"SurvTskShiftJisDeclaredUtf8",
     [](CadastralMedium& m) { m.Put(kTsk, Patch(m.Get(kTsk), "Shift_JIS", "UTF-8")); },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     Just(kTskFailed),
     {kTsk, kPhoto1, kPhoto2}},
    {"IndexUnknownEncoding",
     [](CadastralMedium& m) {
         // The bytes stay valid Shift_JIS, so the unknown name is the only reason to refuse the
         // file.
         m.Put("INDEX_D.XML", Patch(m.Get("INDEX_D.XML"), "Shift_JIS", "X-ORVO-NONE"));
     },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    // User-defined characters (gaiji) of CP932 survive the rewrite byte for byte.
    {"GaijiInSubtitle",
     [](CadastralMedium& m) {
         // F040 and F9FC are the first and the last code of the user-defined range, so both ends
         // are covered.
         m.Put(kTsk, Patch(m.Get(kTsk), test::ToCp932("杭 TF1H1001.PDF"), "\xF0\x40\xF9\xFC"));
     },
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {},
     AddNewPhoto,
     {},
     [](const CadastralMedium& m, CMediaSession&) {
         // With the tag ends in the search, the two characters must be the whole subtitle, with
         // nothing lost or added.
         EXPECT_NE(std::string::npos, m.Get(kTsk).find(">\xF0\x40\xF9\xFC<"));
     }},
    {"GaijiInAreaName",
     [](CadastralMedium& m) {
         // The ASCII word holds the place while the document is converted. The raw bytes go in
         // afterwards and so do not pass through the fixture's conversion.
         m.Put("SURVEY/SURVEY.XML",
               Patch(SurveyWithFolder(kRecordFolder, "GAIJI"), "GAIJI", "\xF0\x40\xF5\x9F"));
     },
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {},
     AddNewPhoto,
     {},
     [](const CadastralMedium& m, CMediaSession&) {
         EXPECT_NE(std::string::npos, m.Get("SURVEY/SURVEY.XML").find(">\xF0\x40\xF5\x9F<"));
     }},
    {"GaijiInFileName",
     [](CadastralMedium& m) {
         // F040 is U+E000 on the disk's side.
         m.Put(std::string(kRecordFolder) + "/TF1H\xEE\x80\x80.PDF", "gaiji photo");
         m.Put(kTsk, TskWith(PhotoRecord(
                         {{"TF1H1001.PDF", "a"}, {"TF1H1002.PDF", "b"}, {"TF1HGAIJI.PDF", "c"}})));
         // The third name becomes TF1H, F0 40, .PDF in CP932, which has to be matched with the
         // UTF-8 name on the disk.
         m.Put(kTsk, Patch(m.Get(kTsk), "GAIJI", "\xF0\x40"));
     },
     MediaKind::Convertible,
     3,
     RunResult::Converted,
     None(),
     {},
     AddNewPhoto,
     {},
     [](const CadastralMedium& m, CMediaSession&) {
         // Photos are numbered in row order. The gaiji name is the third row and becomes
         // TF1H1003.PDF, and the added new.jpg follows as TF1H1004.JPG.
         EXPECT_EQ("gaiji photo", m.Get(std::string(kRecordFolder) + "/TF1H1003.PDF"));
         EXPECT_EQ("new photo", m.Get(std::string(kRecordFolder) + "/TF1H1004.JPG"));
     }},
    // Empty files.
    {"EmptyIndex", [](CadastralMedium& m) { m.Put("INDEX_D.XML", ""); }, MediaKind::NoMedium, 0,
     RunResult::Disabled, None()},
    {"EmptySurvey", [](CadastralMedium& m) { m.Put("SURVEY/SURVEY.XML", ""); }, MediaKind::NoMedium,
     0, RunResult::Disabled, None()},
    {"EmptySurvTsk",
     [](CadastralMedium& m) { m.Put(kTsk, ""); },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     Just(kTskFailed),
     {kTsk, kPhoto1, kPhoto2}},
    // Entities: refused, never expanded, never fetched.
    {"IndexDeclaresEntity",
     [](CadastralMedium& m) {
         // Nothing in the document refers to e: the declaration alone is enough for the refusal.
         m.Put("INDEX_D.XML", Patch(m.Get("INDEX_D.XML"), "SYSTEM \"TIND_D01.DTD\"",
                                    "SYSTEM \"TIND_D01.DTD\" [<!ENTITY e \"x\">]"));
     },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    {"SurvTskLargeEntityManyTimes",
     [](CadastralMedium& m) {
         std::string refs;
         // Each reference stands for 1 MiB, so 10000 of them would expand to about 10 GB from a
         // file of little more than 1 MB.
         for (int i = 0; i < 10000; ++i) refs += "&big;";
         m.Put(kTsk,
               "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
               "<!DOCTYPE SURV_DATA [<!ENTITY big \"" +
                   std::string(1 << 20, 'x') + "\">]>\n<SURV_DATA>" + refs + "</SURV_DATA>\n");
     },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     Just(kTskFailed),
     {kTsk, kPhoto1, kPhoto2}},
    {"SurveyExternalEntity",
     [](CadastralMedium& m) {
         // The inner call declares the entity and the outer one puts a reference to it in place of
         // the area's name. A parser that resolved it would show the target's content as that
         // name.
         m.Put("SURVEY/SURVEY.XML",
               Patch(Patch(m.Get("SURVEY/SURVEY.XML"), "SYSTEM \"TSUR_D01.DTD\"",
                           "SYSTEM \"TSUR_D01.DTD\" [<!ENTITY x SYSTEM \"/etc/passwd\">]"),
                     test::ToCp932("一区"), "&x;"));
     },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    // Paths read from the medium that would lead out of it.
    {"RecordFolderClimbsOut",
     [](CadastralMedium& m) { m.Put("SURVEY/SURVEY.XML", SurveyWithFolder("../outside/folder")); },
     MediaKind::Convertible,
     0,
     RunResult::Converted,
     None(),
     {kPhoto1, kPhoto2},
     AddNewPhoto,
     {},
     RecordStays},
    {"RecordFolderAbsolute",
     [](CadastralMedium& m) { m.Put("SURVEY/SURVEY.XML", SurveyWithFolder(m.outside + "folder")); },
     MediaKind::Convertible,
     0,
     RunResult::Converted,
     None(),
     {kPhoto1, kPhoto2},
     AddNewPhoto,
     {},
     RecordStays},
    {"RecordFolderWindowsClimb",
     [](CadastralMedium& m) {
         // With backslashes read as separators, this enters SURVEY, climbs to the root, then
         // climbs above it and into outside.
         m.Put("SURVEY/SURVEY.XML", SurveyWithFolder("SURVEY\\..\\..\\outside"));
     },
     MediaKind::Convertible,
     0,
     RunResult::Converted,
     None(),
     {kPhoto1, kPhoto2},
     AddNewPhoto,
     {},
     RecordStays},
    {"FileNamesLeadingOut",
     [](CadastralMedium& m) {
         // Four names are not plain file names: a climb, an absolute path, a subfolder and a climb
         // with backslashes. Only the fifth is loaded, so the expected count is 1, and that row is
         // the one unmarked.
         m.Put(kTsk, TskWith(PhotoRecord({{"../../../../../outside/canary.pdf", "a"},
                                          {m.outside + "canary.pdf", "b"},
                                          {"folder/inside.pdf", "c"},
                                          {"..\\..\\canary.pdf", "d"},
                                          {"TF1H1001.PDF", "e"}})));
     },
     MediaKind::Convertible,
     1,
     RunResult::Converted,
     None(),
     {},
     AddAndUnmarkFirst},
    {"RecordFolderNamesLeadingOut",
     [](CadastralMedium& m) {
         // Here the folder parts of the records lead out while the file names are plain. Neither
         // record may be loaded.
         m.Put(kTsk, TskWith(test::RecordXml({.sub = "..", .files = {{"canary.pdf", "a"}}}) +
                             test::RecordXml({.sub = "F1PROC_1",
                                              .files = {{"TF1H1002.PDF", "b"}},
                                              .dd = "../../../outside"})));
     },
     MediaKind::Convertible,
     0,
     RunResult::Converted,
     None(),
     {}},
    // Folders where files belong, files where folders belong.
    {"IndexIsFolder", [](CadastralMedium& m) { ReplaceByFolder(m, "INDEX_D.XML"); },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    {"SurveyXmlIsFolder", [](CadastralMedium& m) { ReplaceByFolder(m, "SURVEY/SURVEY.XML"); },
     MediaKind::NoMedium, 0, RunResult::Disabled, None()},
    {"SurvTskIsFolder",
     [](CadastralMedium& m) { ReplaceByFolder(m, kTsk); },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     Just(kTskFailed),
     {kTsk + "/keep"}},
    {"ListedPhotoIsFolder",
     [](CadastralMedium& m) { ReplaceByFolder(m, kPhoto1); },
     MediaKind::Convertible,
     1,
     RunResult::Converted,
     None(),
     {kPhoto1 + "/keep"},
     AddAndUnmarkFirst},
    {"OldDtdIsFolder",
     [](CadastralMedium& m) { ReplaceByFolder(m, "TIND_D01.DTD"); },
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {"TIND_D01.DTD/keep"},
     AddNewPhoto,
     {},
     [](const CadastralMedium& m, CMediaSession&) {
         // The folder under the old name is neither renamed nor replaced by the built-in DTD, so
         // the new name stays free.
         EXPECT_FALSE(test::Exists(m.root + "TIND_D04.DTD"));
     }},
    {"SurveyIsFile", [](CadastralMedium& m) { ReplaceByFile(m, "SURVEY"); }, MediaKind::NoMedium, 0,
     RunResult::Disabled, None()},
    {"TisekiIsFile",
     [](CadastralMedium& m) { ReplaceByFile(m, "SURVEY/TISEKI"); },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     [](const CadastralMedium& m) {
         // Nothing could be loaded, so the new photo gets the first number, TF1H1001.JPG. The copy
         // fails with ENOTDIR because a part of its path is a file.
         return std::vector<std::string>{
             CopyRetry(m.outside + "new.jpg", m.root + kRecordFolder + "/TF1H1001.JPG", ENOTDIR)};
     },
     {"SURVEY/TISEKI"}},
    {"RecordFolderIsFile",
     [](CadastralMedium& m) { ReplaceByFile(m, kRecordFolder); },
     MediaKind::Convertible,
     0,
     RunResult::Failed,
     [](const CadastralMedium& m) {
         // Same failure one step deeper: the record folder itself is the file. SURV_TSK.XML stays
         // readable here and must keep its bytes.
         return std::vector<std::string>{
             CopyRetry(m.outside + "new.jpg", m.root + kRecordFolder + "/TF1H1001.JPG", ENOTDIR)};
     },
     {kRecordFolder, kTsk}},
    // Symbolic links leading out of the medium: never written through.
    {"RecordFolderLinksOutside",
     [](CadastralMedium& m) { MoveToOutside(m, kRecordFolder, "linked"); },
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     NotStarted("シンボリックリンクは変換できません：SURVEY/TISEKI/WORK/F1PROC_1"),
     {kTsk},
     AddAndUnmarkFirst},
    {"TisekiLinksOutside",
     [](CadastralMedium& m) { MoveToOutside(m, "SURVEY/TISEKI", "tiseki"); },
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     NotStarted("シンボリックリンクは変換できません：SURVEY/TISEKI"),
     {},
     AddAndUnmarkFirst},
    {"SurveyLinksOutside",
     [](CadastralMedium& m) { MoveToOutside(m, "SURVEY", "survey"); },
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     NotStarted("シンボリックリンクは変換できません：SURVEY"),
     {},
     AddAndUnmarkFirst},
    // What holds the name the new photo is to be given (TF1H1003.JPG) is never replaced.
    {"StrayFileAtNewName",
     [](CadastralMedium& m) { m.Put(std::string(kRecordFolder) + "/TF1H1003.JPG", "stray"); },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("成果ファイルとして登録されていないファイルが変換後のファイル名を使っています："
                "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.JPG")},
    {"StrayFileAtNewNameInOtherCase",
     [](CadastralMedium& m) { m.Put(std::string(kRecordFolder) + "/tf1h1003.jpg", "stray"); },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("変換後のファイル名のファイルが既にあります："
                "SURVEY/TISEKI/WORK/F1PROC_1/tf1h1003.jpg")},
    {"FolderAtNewName",
     [](CadastralMedium& m) { sfs::create_directory(m.root + kRecordFolder + "/TF1H1003.JPG"); },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("変換後のファイル名と同じ名前のフォルダがあります："
                "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.JPG")},
    {"LinkAtNewName",
     [](CadastralMedium& m) {
         // The link leads to an existing file outside. Writing through it would change that file,
         // which the comparison of the outside folder would show.
         sfs::create_symlink(m.outside + "canary.pdf", m.root + kRecordFolder + "/TF1H1003.JPG");
     },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("シンボリックリンクは変換できません：SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.JPG")},
    // The DTD and style sheets are renamed only to free names: what holds one stops the
    // conversion before its first change, as a photo's new name does.
    {"FileAtNewDtdName", [](CadastralMedium& m) { m.Put("tind_d04.dtd", "there already"); },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("変換後のファイル名のファイルが既にあります：tind_d04.dtd")},
    {"FolderAtNewIndexStyleSheetName",
     [](CadastralMedium& m) { sfs::create_directory(m.root + "TIND_D04.XSL"); },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("変換後のファイル名と同じ名前のフォルダがあります：TIND_D04.XSL")},
    {"LinkAtNewSurveyStyleSheetName",
     [](CadastralMedium& m) {
         sfs::create_symlink(m.outside + "canary.pdf", m.root + "SURVEY/TSUR_D01.XSL");
     },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("シンボリックリンクは変換できません：SURVEY/TSUR_D01.XSL")},
    // The medium's file system as statvfs reports it.
    // A stateful encoding libxml2 reads but the text replacement cannot scan safely.
    {"IndexInStatefulEncoding",
     [](CadastralMedium& m) {
         // In this encoding ソ becomes 25 3D, the ASCII bytes of %=, between escape sequences. A
         // search byte by byte could find a match inside a character.
         std::string xml = test::IndexXml({.title = "ソ表"});
         // 9 is the length of Shift_JIS.
         xml.replace(xml.find("Shift_JIS"), 9, "ISO-2022-JP");
         // The encoding has no code for ㈱, so the text has to be spelled out before it can be
         // encoded.
         xml.replace(xml.find("㈱"), std::string("㈱").size(), "株式会社");
         std::string bytes;
         // The assertion leaves only this lambda, not the test. The index would then stay as it
         // was, and the case would fail on its expected texts too.
         ASSERT_TRUE(EncodeUtf8Text(xml, "ISO-2022-JP", bytes));
         m.Put("INDEX_D.XML", bytes);
     },
     MediaKind::Convertible, 2, RunResult::Failed,
     NotStarted("管理ファイルの文字コードでは変換後のファイル名を書き込めません：INDEX_D.XML")},
    {"NoRoomOnMedium",
     {},
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     Just(kNotStarted + "・納品媒体フォルダの空き容量が足りません"),
     {},
     AddNewPhoto,
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         // The room is 4096, too little for the conversion, while names may have the usual 255
         // characters. The shortage is thus the only possible reason.
         fs.space = FileSystemSpace{4096, 255};
     }},
    // FAT through FUSE reports 0 blocks: the size is unknown, not nothing, and the conversion
    // goes ahead (relying on its roll back should the medium fill).
    {"SizeNotReported",
     {},
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {},
     AddNewPhoto,
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         // The room is 0 as in a full medium, and only the third value marks it as unknown.
         // Without that distinction the conversion would be refused.
         fs.space = FileSystemSpace{0, 255, true};
     }},
    {"NewNameTooLong",
     {},
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     NotStarted("ファイル名が長すぎます：SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.JPG"),
     {},
     AddNewPhoto,
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         // There is plenty of room, so only the name limit of 8 can refuse TF1H1003.JPG with its
         // 12 characters. The cast is needed because shifting a plain int by 40 bits is undefined.
         fs.space = FileSystemSpace{std::uint64_t{1} << 40, 8};
     }},
    {"ListedPhotoLinksOutside",
     [](CadastralMedium& m) {
         sfs::remove(m.root + kPhoto2);
         sfs::create_symlink(m.outside + "canary.pdf", m.root + kPhoto2);
     },
     MediaKind::Convertible,
     1,
     RunResult::Converted,
     None(),
     {},
     AddAndUnmarkFirst,
     {},
     [](const CadastralMedium& m, CMediaSession&) {
         // A link is not a photo of the medium: not loaded, never copied, left as it is; the
         // new photo takes the first name.
         EXPECT_FALSE(test::Exists(m.root + kPhoto1));
         // Photo 1 was unmarked and is deleted, and the link was never a row, so numbering starts
         // again at 1.
         EXPECT_EQ("new photo", m.Get(std::string(kRecordFolder) + "/TF1H1001.JPG"));
         EXPECT_TRUE(sfs::is_symlink(m.root + kPhoto2));
     }},
    {"UnregisteredPhotoLinksOutside",
     [](CadastralMedium& m) {
         // Photo 1 is now a link and is not loaded. The single row, which the edit unmarks, is
         // therefore photo 2.
         sfs::remove(m.root + kPhoto1);
         sfs::create_symlink(m.outside + "canary.pdf", m.root + kPhoto1);
     },
     MediaKind::Convertible,
     1,
     RunResult::Converted,
     None(),
     {},
     AddAndUnmarkFirst},
    {"DtdLinksOutside",
     [](CadastralMedium& m) {
         // With the old DTD gone there is nothing to rename, so the conversion has to write its
         // own.
         sfs::remove(m.root + "TIND_D01.DTD");
         sfs::create_symlink(m.outside + "canary.pdf", m.root + "TIND_D04.DTD");
     },
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {},
     AddNewPhoto,
     {},
     [](const CadastralMedium& m, CMediaSession&) {
         EXPECT_FALSE(sfs::is_symlink(m.root + "TIND_D04.DTD"));
         // The link is replaced by a regular file with the built-in DTD, and its target keeps its
         // bytes.
         EXPECT_EQ(std::string(BuiltInDtdImage()), m.Get("TIND_D04.DTD"));
     }},
    {"IndexLinksOutside",
     [](CadastralMedium& m) {
         // The index moves outside with its content intact, so loading through the link still
         // finds both rows. The conversion must succeed without changing this outside copy.
         test::WriteFile(m.outside + "index.xml", m.Get("INDEX_D.XML"));
         sfs::remove(m.root + "INDEX_D.XML");
         sfs::create_symlink(m.outside + "index.xml", m.root + "INDEX_D.XML");
     },
     MediaKind::Convertible, 2, RunResult::Converted, None()},
    // Read-only media: permission bits do not stop root, so the errors are injected.
    {"MediumNotWritable",
     {},
     MediaKind::Convertible,
     2,
     RunResult::ChecksRefused,
     Just(kCannotWrite),
     {},
     AddNewPhoto,
     [](FaultyFileSystem& fs, const CadastralMedium& m) {
         // No call is skipped and the fault does not wear out (-1), so every attempt to open a
         // file under the root fails, however often it is repeated.
         fs.Fail(FsOp::OpenFile, EACCES, m.root, 0, -1);
     }},
    // The test file is written but the disk fails its flush (found while the files are
    // looked for): refused all the same, before any question.
    {"MediumFlushFails",
     {},
     MediaKind::Convertible,
     2,
     RunResult::ChecksRefused,
     Just(kCannotWrite),
     {},
     AddAndUnmarkFirst,
     [](FaultyFileSystem& fs, const CadastralMedium&) { fs.Fail(FsOp::Sync, EIO, "", 0, -1); }},
    {"ReadOnlyFileSystem",
     {},
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     Just(kIndexFailed),
     {},
     AddNewPhoto,
     [](FaultyFileSystem& fs, const CadastralMedium& m) {
         // Opening and writing still work, so the write check before the conversion passes. The
         // error comes only when the rewritten INDEX_D.XML is to take its place.
         fs.Fail(FsOp::Rename, EROFS, m.root, 0, -1);
     }},
    {"PhotoCannotBeDeleted",
     {},
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     [](const CadastralMedium& m) {
         // The question appears once: its answer ends the conversion, which is then rolled back.
         return std::vector<std::string>{DeleteRetry(m.root + kPhoto1, EACCES)};
     },
     {kPhoto1, kPhoto2, kTsk},
     AddAndUnmarkFirst,
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         // A deleted photo is moved into the conversion's journal.
         fs.Fail(FsOp::RenameNoReplace, EACCES, "TF1H1001.PDF\n", 0, -1);
     }},
    {"RecordFolderReadOnly",
     {},
     MediaKind::Convertible,
     2,
     RunResult::Failed,
     [](const CadastralMedium& m) {
         // The message names the final file, although the fault strikes the file with the .orvo
         // name that is opened first.
         return std::vector<std::string>{
             CopyRetry(m.outside + "new.jpg", m.root + kRecordFolder + "/TF1H1003.JPG", EACCES)};
     },
     {kPhoto1, kPhoto2, kTsk},
     AddNewPhoto,
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         fs.Fail(FsOp::OpenFile, EACCES, std::string(kRecordFolder) + "/.orvo", 0, -1);
     }},
    // Names that differ only in letter case.
    {"DtdInTwoCases",
     [](CadastralMedium& m) { m.Put("tind_d01.dtd", "lower-case dtd"); },
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {"tind_d01.dtd"}},
    {"RecordFoldersInTwoCases",
     [](CadastralMedium& m) {
         // This needs a file system that tells letter case apart. The exact spelling F1PROC_1 must
         // win, so the photos in the other folder are neither renamed nor deleted.
         m.Put("SURVEY/TISEKI/WORK/f1proc_1/TF1H1001.PDF", "other 1");
         m.Put("SURVEY/TISEKI/WORK/f1proc_1/TF1H1002.PDF", "other 2");
     },
     MediaKind::Convertible,
     2,
     RunResult::Converted,
     None(),
     {"SURVEY/TISEKI/WORK/f1proc_1/TF1H1001.PDF", "SURVEY/TISEKI/WORK/f1proc_1/TF1H1002.PDF"},
     AddAndUnmarkFirst},
};

class BadMedium : public testing::TestWithParam<BadCase> {};

// Runs the whole path of a user who agrees to everything: load, edit, convert. The texts shown,
// the medium and the folder outside are then compared with what the row expects.
TEST_P(BadMedium, OutcomeAndNothingTouchedUnlessConfirmed) {
    const BadCase& c = GetParam();
    CadastralMedium m;
    // An unset function throws when called, so the optional steps are tested first.
    if (c.spoil) c.spoil(m);
    // Taken after the spoiling and before loading, so a change made by loading or editing counts
    // as well.
    const test::Tree medium = test::SnapshotTree(m.root);
    const test::Tree outside = test::SnapshotTree(m.outside);

    test::FaultySession faulty(m.work);
    // Bound by reference: a fault or a free space set through fs must reach the file system that
    // the session uses.
    auto& [fs, prompt, session] = faulty;
    LoadMedia(session, m.root);
    EXPECT_EQ(c.kind, session.State().kind);
    EXPECT_EQ(c.deliverables, session.GetDeliverableCount());
    if (c.edit) c.edit(session, m);
    session.RebuildRegisteredNames();
    // Armed only now, so that loading and editing run on a working file system.
    if (c.faults) c.faults(fs, m);

    EXPECT_EQ(c.result, test::RunConvertCommand(session));
    // A copy, because the two questions are erased from it.
    std::vector<std::string> shown = prompt.texts;
    // The two questions the go-ahead user answers are not part of the outcome.
    std::erase_if(shown,
                  [](const std::string& t) { return t == test::kConfirm || t == kAskDelete; });
    std::vector<std::string> expected = c.texts(m);
    // A failure after the first change must end with the text that the medium was put back.
    // SURV_TSK.XML failing gives two texts, its own and that one, while a refusal that begins with
    // kNotStarted gives just one.
    if (c.result == RunResult::Failed &&
        (expected.empty() || !expected.front().starts_with(kNotStarted)))
        expected.push_back(kPutBack);
    if (c.result == RunResult::Converted) expected.push_back("変換は正常に終了しました。");
    EXPECT_EQ(expected, shown);

    // Holds for every outcome, a successful conversion included.
    EXPECT_EQ("", test::TreeDiff(outside, test::SnapshotTree(m.outside))) << "outside touched";
    const test::Tree after = test::SnapshotTree(m.root);
    // Also covers a conversion that failed half way: after the roll back the medium must equal the
    // snapshot taken before it.
    if (c.result != RunResult::Converted) {
        EXPECT_EQ("", test::TreeDiff(medium, after)) << "medium changed without a conversion";
    }
    for (const std::string& path : c.unchanged) {
        const auto was = medium.find(path), is = after.find(path);
        // A path missing from the first snapshot means the row itself is wrong, and without this
        // stop the next line would read past the end.
        ASSERT_NE(medium.end(), was) << path;
        EXPECT_TRUE(is != after.end() && is->second == was->second) << path << " changed";
    }
    if (c.check) c.check(m, session);
}

// The same rows, with the user declining the first question. The real file system is used and the
// row's faults are left out, so only the spoiling and the edit play a part.
TEST_P(BadMedium, CancelledConfirmationChangesNothing) {
    const BadCase& c = GetParam();
    CadastralMedium m;
    if (c.spoil) c.spoil(m);
    const test::Tree medium = test::SnapshotTree(m.root);
    test::GoAheadPrompt prompt;
    prompt.confirm = MsgAnswer::Cancel;
    CMediaSession session(RealFileSystem(), prompt, m.work);
    LoadMedia(session, m.root);
    if (c.edit) c.edit(session, m);
    session.RebuildRegisteredNames();
    const RunResult result = test::RunConvertCommand(session);
    // A convertible medium must give NotConfirmed even where the other test expects Failed, which
    // shows that the question comes before the checks that refuse to start.
    EXPECT_TRUE(result == RunResult::Disabled || result == RunResult::NotConfirmed);
    EXPECT_EQ("", test::TreeDiff(medium, test::SnapshotTree(m.root)));
}

// The names become part of the test names, so they must be unique and consist of letters and
// digits. Every row runs in both tests.
INSTANTIATE_TEST_SUITE_P(Table, BadMedium, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An external entity is not opened: inotify sees no access to its target.
TEST(BadMediumEntities, ExternalEntityTargetIsNeverOpened) {
    CadastralMedium m;
    const std::string target = m.outside + "canary.pdf";
    for (const std::string& file :
         {std::string("INDEX_D.XML"), std::string("SURVEY/SURVEY.XML"), kTsk}) {
        SCOPED_TRACE(file);
        // Put back at the end of the loop, so just one file is bad at a time. A broken index left
        // in place could stop loading before the next file is read.
        const std::string saved = m.Get(file);
        // The root element has to be the one that belongs to the file, so that the entity is the
        // only thing wrong with it.
        const std::string root = file == kTsk            ? "SURV_DATA"
                                 : file == "INDEX_D.XML" ? "gyomudata"
                                                         : "SURVEY";
        // The entity is both declared and used. A declaration alone might be ignored even by a
        // parser that fetches entities.
        m.Put(file, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<!DOCTYPE " + root +
                        " [<!ENTITY x SYSTEM \"" + target + "\">]>\n<" + root + ">&x;</" + root +
                        ">\n");
        // Non-blocking, because the expected result is that no event arrives and a blocking read
        // would then wait forever.
        const int in = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(in, 0);
        // The watch must be in place before loading starts, as inotify reports nothing that
        // happened earlier.
        ASSERT_GE(inotify_add_watch(in, target.c_str(), IN_OPEN | IN_ACCESS), 0);
        test::GoAheadPrompt prompt;
        CMediaSession session(RealFileSystem(), prompt, m.work);
        LoadMedia(session, m.root);
        EXPECT_EQ(0, session.GetDeliverableCount());
        char events[4096];
        // An empty queue makes read return -1, while any event gives a positive number of bytes.
        EXPECT_LT(::read(in, events, sizeof events), 0) << "the entity's target was opened";
        ::close(in);
        m.Put(file, saved);
    }
}

// A 50 MB SURV_TSK.XML loads (or is refused) within seconds and bounded memory; measured in
// a child process so its peak memory is its own.
TEST(BadMediumSize, HugeSurvTskLoadsInBoundedTimeAndMemory) {
    // One document is extremely deep and the other extremely long, to strain the parser's nesting
    // and the search through records separately.
    const struct {
        const char* name;
        std::function<std::string()> make;
        int deliverables;
    } cases[] = {
        {"nested",
         [] {
             // Each pass adds 3 bytes to open until it reaches 25 MiB, which gives about 8.7
             // million levels, and the closing tags add about 33 MiB. The good record in front
             // does not save the file: 0 rows are expected.
             std::string open, close;
             for (std::size_t i = 0; open.size() < 25u << 20; ++i) open += "<n>", close += "</n>";
             return TskWith(PhotoRecord({{"TF1H1001.PDF", "a"}}) + open + close);
         },
         0},
        {"repeated",
         [] {
             // These records differ from the photo record by their name and must not be loaded,
             // though they list the same file. Only the first record counts, so 1 row is expected
             // however many follow.
             const std::string other = test::RecordXml(
                 {.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "a"}}, .name = "その他"});
             std::string body = PhotoRecord({{"TF1H1001.PDF", "a"}});
             while (body.size() < 50u << 20) body += other;
             return test::TskDocument(body);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CadastralMedium m;
        m.Put(kTsk, c.make());
        // Started after the document is built and written, so the limit applies to the load and
        // the start of the child.
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports through its exit status, since a failed expectation in it would never
        // reach the parent. It leaves with _exit, which runs no destructors, so its copy of m
        // cannot remove the medium the parent still uses.
        if (child == 0) {
            test::GoAheadPrompt prompt;
            CMediaSession session(RealFileSystem(), prompt, m.work);
            LoadMedia(session, m.root);
            ::_exit(session.GetDeliverableCount() == c.deliverables &&
                            session.State().kind == MediaKind::Convertible
                        ? 0
                        : 1);
        }
        int status = 0;
        rusage usage{};
        // wait4 returns the resource usage of this one child, so neither the parent's memory nor
        // that of the earlier case is counted.
        ASSERT_EQ(child, ::wait4(child, &status, 0, &usage));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A child killed by a signal, for instance after running out of stack on the nested
        // document, fails here. The exit status is meaningful only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_LT(seconds, 10.0);
        // Linux gives ru_maxrss in KiB, so the limit is 1 GiB.
        EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "peak KiB";
        std::printf("[ %s: %.1f s, peak %ld MiB ]\n", c.name, seconds, usage.ru_maxrss / 1024);
    }
}

}  // namespace
}  // namespace orvo
