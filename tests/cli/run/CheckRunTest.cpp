// `orvo-convert check` on fixture media: exit statuses, the lines for a person, the JSON, and
// a read-only medium checked by another user.
#include <sys/stat.h>
#include <unistd.h>

#include "Cp932.h"
#include "ManagementXml.h"
#include "RunFixture.h"
#include "TreeSnapshot.h"

namespace orvo::test {
namespace {

// Runs the program's check command on media built in a temporary folder and examines its exit
// status, printed lines and JSON. SoundMedium builds a medium that yields warnings but no errors,
// and the tests spoil it by deleting a listed file or adding an unlisted one. The statuses are 0
// without errors, 1 with errors, 2 for bad arguments and 3 where no medium is found; for several
// folders the highest one wins.
class CheckRunTest : public RunFixture {
protected:
    // A medium with no error: no DOCTYPE to validate, style sheets in place, one photograph
    // listed and on disk. Its text holds CP932-only characters: warnings.
    std::string SoundMedium(const std::string& name) {
        // The trailing slash lets the paths below be appended directly, and the JSON is expected
        // to repeat the folder in this form.
        const std::string root = temp / (name + "/");
        MakeFolders(root + "SURVEY/TISEKI/WORK/F1PROC_1");
        WriteFile(root + "INDEX_D.XML", ToCp932(IndexXml({.dtd = ""})));
        WriteFile(root + "INDE_D04.XSL", "style");
        WriteFile(root + "SURVEY/SURVEY.XML", ToCp932(SurveyXml({.dtd = ""})));
        WriteFile(root + "SURVEY/SURVEY01.XSL", "style");
        // The listed name and the folder F1PROC_1 must match the file written below, or the medium
        // would no longer be free of errors.
        WriteFile(
            root + "SURVEY/TISEKI/SURV_TSK.XML",
            ToCp932(SurvTskXml(
                RecordXml({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "杭"}}}, kWindowsLayout),
                "SURV_DATA", kWindowsLayout)));
        WriteFile(root + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF", "photo");
        return root;
    }
};

TEST_F(CheckRunTest, JsonAndExitStatusPerMediumAndTheWorstOfSeveral) {
    const std::string sound = SoundMedium("sound");
    const std::string broken = SoundMedium("broken");
    // The two changes are opposite mismatches: an entry without its file, and a file without an
    // entry. Only the first counts as an error, so the total stays at 1.
    ASSERT_EQ(0, ::unlink((broken + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF").c_str()));
    WriteFile(broken + "SURVEY/TISEKI/WORK/F1PROC_1/memo.txt", "not listed");

    RunResult r = RunProgram({"check", sound, "--json"}, Options());
    EXPECT_EQ(0, r.status) << r.out << r.err;
    nlohmann::json j = Json(r);
    EXPECT_EQ(j["folder"], sound);
    EXPECT_EQ(j["errors"], 0);
    ASSERT_GT(j["warnings"].get<int>(), 0);
    // With no errors, the warnings must account for every finding.
    ASSERT_EQ(j["findings"].size(), j["warnings"].get<std::size_t>());
    for (const auto& f : j["findings"]) {
        EXPECT_EQ(f["severity"], "warning");
        EXPECT_EQ(f["code"], "machine-dependent-character");
        EXPECT_TRUE(f["line"].is_number()) << f;
        EXPECT_TRUE(f["file"].is_string() && f["message"].is_string()) << f;
    }

    r = RunProgram({"check", broken, "--json"}, Options());
    EXPECT_EQ(1, r.status) << r.out << r.err;
    j = Json(r);
    EXPECT_EQ(j["errors"], 1);
    bool missing = false;
    bool unlisted = false;
    for (const auto& f : j["findings"]) {
        if (f["code"] == "listed-file-missing") {
            missing = true;
            EXPECT_EQ(f["severity"], "error");
            EXPECT_EQ(f["file"], "SURVEY/TISEKI/SURV_TSK.XML");
            // This is the line of the entry in the XML that the helpers generate, so a change to
            // their layout moves it, here and in the test of the printed lines.
            EXPECT_EQ(f["line"], 10);
        }
        if (f["code"] == "file-not-listed") {
            unlisted = true;
            EXPECT_EQ(f["file"], "SURVEY/TISEKI/WORK/F1PROC_1/memo.txt");
            // A file that no XML mentions has no line to point to. The key must still be present,
            // with null as its value.
            EXPECT_TRUE(f["line"].is_null()) << f;
        }
    }
    EXPECT_TRUE(missing && unlisted) << r.out;

    const std::string none = temp / "none/";
    MakeFolders(none);
    struct Case {
        std::vector<std::string> folders;
        int status;
    };
    // The folder without a medium stands in the middle, so the run must go on past it: the status
    // is 3 and broken is still reported. The same folder given twice is reported twice.
    for (const Case& c :
         {Case{{sound, broken}, 1}, Case{{sound, none, broken}, 3}, Case{{sound, sound}, 0}}) {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), c.folders.begin(), c.folders.end());
        args.push_back("--json");
        r = RunProgram(args, Options());
        EXPECT_EQ(c.status, r.status) << r.out << r.err;
        j = Json(r);
        // Several folders give an array in the order given, where a single folder gives a plain
        // object.
        ASSERT_TRUE(j.is_array()) << r.out;
        ASSERT_EQ(c.folders.size(), j.size());
        for (std::size_t i = 0; i < c.folders.size(); ++i) EXPECT_EQ(j[i]["folder"], c.folders[i]);
    }
}

TEST_F(CheckRunTest, PrintsOneLinePerFindingWithMediumTextCleaned) {
    const std::string medium = SoundMedium("m");
    ASSERT_EQ(0, ::unlink((medium + "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF").c_str()));
    // The name carries an escape sequence and U+202E, a right-to-left override. The printed line
    // must show both as visible escapes, while the JSON keeps the real characters.
    const std::string odd = "a\x1b[31m\xe2\x80\xae.pdf";
    WriteFile(medium + "SURVEY/TISEKI/WORK/F1PROC_1/" + odd, "not listed");

    RunResult r = RunProgram({"check", medium}, Options());
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(r.out.find("納品媒体フォルダ: " + medium + "\n"), std::string::npos) << r.out;
    // The line feed in front makes sure that the finding starts a line of its own.
    EXPECT_NE(r.out.find("\nエラー SURVEY/TISEKI/SURV_TSK.XML:10: [listed-file-missing] "
                         "地籍調査成果ファイル「TF1H1001.PDF」が記録フォルダ"
                         "「SURVEY/TISEKI/WORK/F1PROC_1」にありません。\n"),
              std::string::npos)
        << r.out;
    // This finding has no line number, so the path is followed directly by the colon and the code.
    EXPECT_NE(r.out.find("\n警告 SURVEY/TISEKI/WORK/F1PROC_1/a\\x1b[31m\\u202e.pdf: "
                         "[file-not-listed] "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("\nエラー 1 件、警告 "), std::string::npos) << r.out;

    // JSON holds the real characters.
    r = RunProgram({"check", medium, "--json"}, Options());
    bool found = false;
    const nlohmann::json j = Json(r);
    for (const auto& f : j["findings"]) found |= f["file"] == "SURVEY/TISEKI/WORK/F1PROC_1/" + odd;
    EXPECT_TRUE(found) << r.out;
}

TEST_F(CheckRunTest, NoMediumAndBadArguments) {
    const std::string none = temp / "none/";
    MakeFolders(none);
    RunResult r = RunProgram({"check", none}, Options());
    EXPECT_EQ(3, r.status);
    EXPECT_NE(r.err.find("納品媒体が見つかりません。"), std::string::npos) << r.err;
    r = RunProgram({"check", none, "--json"}, Options());
    EXPECT_EQ(3, r.status);
    EXPECT_EQ(Json(r)["error"], "納品媒体が見つかりません。");
    EXPECT_EQ(2, RunProgram({"check"}, Options()).status);
    // The folder holds no medium, which alone would give 3. Getting 2 shows that the arguments are
    // judged before the folder is looked at.
    EXPECT_EQ(2, RunProgram({"check", none, "--yes"}, Options()).status);
}

TEST_F(CheckRunTest, ReadOnlyMediumIsCheckedUnchangedByAnotherUser) {
    const std::string medium = Medium("m");
    RunOptions options = ReadOnlyMedium(medium);
    const Tree before = SnapshotTree(medium);
    RunResult r = RunProgram({"check", medium, "--json"}, options);
    // Comes before the skip and the checks, so that leaving the test early cannot leave the tree
    // read-only.
    RestoreMode(medium);
    // Either status means that the read-only condition could not be set up, so the run says
    // nothing about it and the test is skipped, not failed.
    if (r.status == kCannotDropPrivileges || r.status == kStillWritable)
        GTEST_SKIP() << "cannot make the medium read-only for the program";
    EXPECT_EQ(SnapshotTree(medium), before);
    // The fixture medium names a DTD for SURVEY.XML that it does not carry.
    EXPECT_EQ(1, r.status) << r.out << r.err;
    bool dtdMissing = false;
    const nlohmann::json j = Json(r);
    for (const auto& f : j["findings"]) dtdMissing |= f["code"] == "dtd-missing";
    EXPECT_TRUE(dtdMissing) << r.out;
}

}  // namespace
}  // namespace orvo::test
