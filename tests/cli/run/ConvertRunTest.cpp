// `orvo-convert convert` on fixture media: each edit followed by a conversion, refusals,
// bad arguments, batches and parallel runs.
#include <unistd.h>

#include <cstdio>

#include "MediumFiles.h"
#include "RunFixture.h"

namespace orvo::test {
namespace {

using Photos = std::vector<std::pair<std::string, std::string>>;
using ConvertRunTest = RunFixture;

// The confirmation is the first message of a conversion. The tests also look for its absence:
// output without it means the run ended before anything was asked.
const char* const kConfirm = "納品媒体フォルダの変換を行います。";
const char* const kDone = "変換は正常に終了しました。";

// The extension has to agree with the medium the fixture writes, since PhotoContent is computed
// from this value: a PDF area 10 here would no longer describe the photo expected as TF0H1001.JPG.
AreaContents Area(int areaNo) {
    return {areaNo, "", 0, areaNo == 10 ? "JPG" : "PDF"};
}

// The editions, DTD and style sheets of a converted medium.
void ExpectConverted(const std::string& medium) {
    // `medium` must end in a slash, because paths are formed by plain concatenation. The XML is
    // read from CP932 so that it can be searched for the Japanese literals below.
    std::string index = ReadCp932(medium + "INDEX_D.XML");
    EXPECT_NE(index.find("<適用要領基準>土木201603-01</適用要領基準>"), std::string::npos) << index;
    // The quotes belong to the searched text, so a longer file name that merely contains this one
    // does not match.
    EXPECT_NE(index.find("\"TIND_D04.DTD\""), std::string::npos);
    EXPECT_NE(index.find("\"TIND_D04.XSL\""), std::string::npos);
    std::string survey = ReadCp932(medium + "SURVEY/SURVEY.XML");
    EXPECT_NE(survey.find("<適用要領基準>地籍201704-01</適用要領基準>"), std::string::npos);
    EXPECT_NE(survey.find("\"TSUR_D01.XSL\""), std::string::npos);
    // Both directions are checked: the new files must be there and the old ones gone. A conversion
    // that just added the new ones would pass this loop and fail the next.
    for (const char* file : {"TIND_D04.DTD", "TIND_D04.XSL", "SURVEY/TSUR_D01.XSL"})
        EXPECT_TRUE(Exists(medium + file)) << file;
    for (const char* file : {"TIND_D01.DTD", "INDE_D04.XSL", "SURVEY/SURVEY01.XSL"})
        EXPECT_FALSE(Exists(medium + file)) << file;
}

// Rows are numbered across the areas: 1 and 2 are the photos of area 2, 3 is the photo of area 10.
// PhotoContent names the area and serial a photo had before the run, so the expected bytes show
// which photo ended under which name. With `--area 1=10`, row 1 leaves area 2, row 2 moves up to
// TF2H1001.PDF, and the moved PDF becomes TF0H1001.PDF, pushing the JPG to TF0H1002.JPG.
TEST_F(ConvertRunTest, EachEditThenTheConversion) {
    std::string extra = temp / "追加①.jpg";
    // The text differs from the photos' contents, so the added file can be recognised under its
    // new name TF2H1003.JPG.
    WriteFile(extra, "extra jpeg");
    struct Case {
        const char* name;
        // Appended to the command line unchanged, since the order of the options affects the
        // result.
        std::vector<std::string> edits;
        // Record folder files: relative path -> content (PhotoContent of area/serial or text).
        std::map<std::string, std::string> files;
        // A vector of path and subtitle, so the order of the list is compared too. An added photo
        // gets its file name as subtitle.
        Photos listed;
        // Removing a photo brings a yes/no question between the confirmation and the closing
        // message: three messages instead of two.
        bool deletionAsked;
    } cases[] = {
        {"add",
         {"--add", "2:" + extra},
         {{"F1PROC_2/TF2H1001.PDF", PhotoContent(Area(2), 1)},
          {"F1PROC_2/TF2H1002.PDF", PhotoContent(Area(2), 2)},
          {"F1PROC_2/TF2H1003.JPG", "extra jpeg"},
          {"F1PROC_10/TF0H1001.JPG", PhotoContent(Area(10), 1)}},
         {{"F1PROC_2/TF2H1001.PDF", "①測量標2-1～"},
          {"F1PROC_2/TF2H1002.PDF", "①測量標2-2～"},
          {"F1PROC_2/TF2H1003.JPG", "追加①.jpg"},
          {"F1PROC_10/TF0H1001.JPG", "①測量標10-1～"}},
         false},
        {"unmark-mark",  // in command-line order: row 2 ends marked, row 1 not
         {"--unmark", "1,2", "--mark", "2"},
         {{"F1PROC_2/TF2H1001.PDF", PhotoContent(Area(2), 2)},
          {"F1PROC_10/TF0H1001.JPG", PhotoContent(Area(10), 1)}},
         {{"F1PROC_2/TF2H1001.PDF", "①測量標2-2～"}, {"F1PROC_10/TF0H1001.JPG", "①測量標10-1～"}},
         true},
        {"area",
         {"--area", "1=10"},
         {{"F1PROC_2/TF2H1001.PDF", PhotoContent(Area(2), 2)},
          {"F1PROC_10/TF0H1001.PDF", PhotoContent(Area(2), 1)},
          {"F1PROC_10/TF0H1002.JPG", PhotoContent(Area(10), 1)}},
         {{"F1PROC_2/TF2H1001.PDF", "①測量標2-2～"},
          {"F1PROC_10/TF0H1001.PDF", "①測量標2-1～"},
          {"F1PROC_10/TF0H1002.JPG", "①測量標10-1～"}},
         false},
        {"subtitle",
         {"--subtitle", "3=新しい副題㈱～"},
         {{"F1PROC_2/TF2H1001.PDF", PhotoContent(Area(2), 1)},
          {"F1PROC_2/TF2H1002.PDF", PhotoContent(Area(2), 2)},
          {"F1PROC_10/TF0H1001.JPG", PhotoContent(Area(10), 1)}},
         {{"F1PROC_2/TF2H1001.PDF", "①測量標2-1～"},
          {"F1PROC_2/TF2H1002.PDF", "①測量標2-2～"},
          {"F1PROC_10/TF0H1001.JPG", "新しい副題㈱～"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case converts a medium of its own, so no case sees the edits of another.
        std::string medium = Medium(c.name);
        std::vector<std::string> args = {"convert", medium, "--yes", "--json"};
        args.insert(args.end(), c.edits.begin(), c.edits.end());
        RunResult r = RunProgram(args, Options());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        nlohmann::json j = Json(r);
        EXPECT_EQ(j["outcome"], "converted");
        const nlohmann::json& messages = j["messages"];
        // Stops the test before front() and back() are called on an empty or missing array, which
        // would be undefined.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages.front(), (nlohmann::json{{"text", kConfirm},
                                                    {"icon", "information"},
                                                    {"buttons", "ok-cancel"},
                                                    {"answer", "ok"}}));
        EXPECT_EQ(messages.back()["text"], kDone);
        EXPECT_EQ(messages.size(), c.deletionAsked ? 3u : 2u) << messages.dump(1);
        if (c.deletionAsked) {
            EXPECT_EQ(messages[1]["answer"], "yes");
        }

        // The whole folder is compared, so a file left behind under its old name fails as surely
        // as a missing one.
        EXPECT_EQ(TreeContents(medium + "SURVEY/TISEKI/WORK/"), c.files);
        EXPECT_EQ(ListedPhotos(medium + "SURVEY/TISEKI/SURV_TSK.XML"), c.listed);
        ExpectConverted(medium);
    }
    EXPECT_EQ(ReadFile(extra), "extra jpeg");  // an added file is copied, not moved
}

// Photo names on disk that differ from the listed ones, or from each other, in letter case
// only (the test folder tells case apart): every listed photo ends under its registered name
// with its own bytes and subtitle, and a file no row reads is never overwritten.
TEST_F(ConvertRunTest, NamesThatDifferInLetterCaseOnly) {
    const AreaContents two = Area(2);
    struct Case {
        const char* name;
        // The content of a photo follows its position here, not its name: tf2h1001.pdf as second
        // entry holds the bytes of serial 2 and is expected to end as TF2H1002.PDF.
        std::vector<std::string> listed;            // SURV_TSK.XML of area 2, in order
        // The list keeps the `from` name while the disk has `to`. The photo must still be found,
        // and end under the listed spelling.
        std::map<std::string, std::string> rename;  // in F1PROC_2 after writing: from -> to
        // In the refused case, unmarking row 1 frees TF2H1001.PDF for row 2, but the unlisted
        // tf2h1001.pdf is the same name apart from letter case, so the conversion must stop.
        std::map<std::string, std::string> extra;   // unlisted files of F1PROC_2
        std::vector<std::string> edits;
        std::map<std::string, std::string> files;  // F1PROC_2 afterwards ({} = as before)
        Photos photos;                             // listed afterwards ({} = as before)
        std::string refusal;                       // "" when it converts
    } cases[] = {
        {"unlisted-variant-of-a-new-name",
         {"TF2H1001.PDF", "TF2H1002.PDF"},
         {},
         {{"tf2h1001.pdf", "not listed"}},
         {"--unmark", "1"},
         {},
         {},
         "・変換後のファイル名のファイルが既にあります：SURVEY/TISEKI/WORK/F1PROC_2/tf2h1001.pdf"},
        {"both-variants-listed",
         {"TF2H1001.PDF", "tf2h1001.pdf"},
         {},
         {},
         {},
         {{"TF2H1001.PDF", PhotoContent(two, 1)}, {"TF2H1002.PDF", PhotoContent(two, 2)}},
         {{"F1PROC_2/TF2H1001.PDF", "①測量標2-1～"}, {"F1PROC_2/TF2H1002.PDF", "①測量標2-2～"}},
         ""},
        {"stored-in-other-case",
         {"TF2H1001.PDF", "TF2H1002.PDF"},
         {{"TF2H1002.PDF", "tf2h1002.pdf"}},
         {},
         {},
         {{"TF2H1001.PDF", PhotoContent(two, 1)}, {"TF2H1002.PDF", PhotoContent(two, 2)}},
         {{"F1PROC_2/TF2H1001.PDF", "①測量標2-1～"}, {"F1PROC_2/TF2H1002.PDF", "①測量標2-2～"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediumContents layout;
        AreaContents area = two;
        // Replaces the names the area's photos would otherwise get, so that list and disk can be
        // set up to clash.
        area.photoNames = c.listed;
        layout.areas = {area};
        const std::string medium = Medium(c.name, layout);
        const std::string record = medium + "SURVEY/TISEKI/WORK/F1PROC_2/";
        for (const auto& [from, to] : c.rename)
            ASSERT_EQ(0, ::rename((record + from).c_str(), (record + to).c_str()));
        for (const auto& [name, bytes] : c.extra) WriteFile(record + name, bytes);
        // Taken after the renames and extra files, so that a refusal is compared with the medium
        // as the program found it.
        const auto before = TreeContents(medium, true);

        std::vector<std::string> args = {"convert", medium, "--yes"};
        args.insert(args.end(), c.edits.begin(), c.edits.end());
        RunResult r = RunProgram(args, Options());
        // A refusal has to leave the medium as it was and must not report success. The case has no
        // expected files or photos, hence the `continue` before the comparisons below.
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE((r.out + r.err).find(c.refusal), std::string::npos) << r.out << r.err;
            EXPECT_EQ((r.out + r.err).find("変換は正常に終了しました。"), std::string::npos);
            EXPECT_EQ(TreeContents(medium, true), before);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : c.files) files["F1PROC_2/" + name] = bytes;
        EXPECT_EQ(TreeContents(medium + "SURVEY/TISEKI/WORK/"), files);
        EXPECT_EQ(ListedPhotos(medium + "SURVEY/TISEKI/SURV_TSK.XML"), c.photos);
    }
}

TEST_F(ConvertRunTest, PrintsTheMessagesAndLeavesNoWorkFolder) {
    std::string medium = Medium("m");
    RunResult r = RunProgram({"convert", medium, "--yes"}, Options());
    ASSERT_EQ(r.status, 0) << r.err;
    // With `--yes` the question is still printed, followed by the answer given for it.
    EXPECT_NE(r.out.find(std::string(kConfirm) + "\n[OK/キャンセル] → OK"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(std::string(kDone) + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    // Looked at after the program has ended: whatever it made in the temporary folder must be
    // gone.
    EXPECT_TRUE(TreeContents(tmp(), true).empty());
}

// Without a terminal to ask on, the confirmation counts as cancelled rather than accepted, and the
// exit status is 1.
TEST_F(ConvertRunTest, WithoutTerminalOrYesTheConfirmationIsCancelled) {
    std::string medium = Medium("m");
    auto before = TreeContents(medium, true);
    RunResult r = RunProgram({"convert", medium, "--json"}, Options());
    EXPECT_EQ(r.status, 1) << r.err;
    nlohmann::json j = Json(r);
    EXPECT_EQ(j["outcome"], "cancelled");
    // The complete array is compared, so a further question or message after the cancelled
    // confirmation would fail.
    EXPECT_EQ(j["messages"],
              nlohmann::json::parse(R"([{"text": "納品媒体フォルダの変換を行います。",
        "icon": "information", "buttons": "ok-cancel", "answer": "cancel"}])"));
    EXPECT_EQ(TreeContents(medium, true), before);
}

TEST_F(ConvertRunTest, AsksTheQuestionsOnTheTerminal) {
    // OK to the confirmation, then No to the deletion question: the checks refuse.
    std::string medium = Medium("m");
    auto before = TreeContents(medium, true);
    RunOptions options = Options();
    // One line per question: `o` accepts the confirmation, `n` declines the deletion.
    options.terminalInput = "o\nn\n";
    RunResult r = RunProgram({"convert", medium, "--unmark", "1", "--json"}, options);
    EXPECT_EQ(r.status, 1) << r.err;
    // A terminal turns each line feed into carriage return and line feed, hence "\r\n" here where
    // standard output has "\n".
    EXPECT_NE(r.terminal.find(std::string(kConfirm) + "\r\n[OK/キャンセル] (o/c): "),
              std::string::npos)
        << r.terminal;
    EXPECT_NE(r.terminal.find("処理を続行してもよろしいですか？"), std::string::npos);
    nlohmann::json j = Json(r);
    // Declining the second question is reported as "refused", unlike "cancelled" for the
    // confirmation itself. Both exit with 1.
    EXPECT_EQ(j["outcome"], "refused");
    ASSERT_EQ(j["messages"].size(), 3u);
    EXPECT_EQ(j["messages"][0]["answer"], "ok");
    EXPECT_EQ(j["messages"][1]["buttons"], "yes-no");
    EXPECT_EQ(j["messages"][1]["answer"], "no");
    EXPECT_EQ(j["messages"][2]["text"], "変換をキャンセルしました。");
    EXPECT_EQ(TreeContents(medium, true), before);
}

TEST_F(ConvertRunTest, ReadOnlyMediumIsRefusedWithTheWriteMessage) {
    std::string medium = Medium("m");
    RunOptions options = ReadOnlyMedium(medium);
    auto before = TreeContents(medium, true);
    RunResult r = RunProgram({"convert", medium, "--yes", "--json"}, options);
    // Comes before every check, since a failed ASSERT or the skip leaves the test at once and the
    // folder would stay read-only.
    RestoreMode(medium);
    if (r.status == kCannotDropPrivileges || r.status == kStillWritable)
        GTEST_SKIP() << "cannot make the medium read-only for the program (running as root "
                        "and unable to switch to the user nobody)";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("納品媒体フォルダへ書き込むことができません。"), std::string::npos)
        << r.err;
    nlohmann::json j = Json(r);
    EXPECT_EQ(j["outcome"], "refused");
    // The confirmation comes first and the error second: writing is tested after the user has
    // agreed.
    ASSERT_EQ(j["messages"].size(), 2u);
    EXPECT_EQ(j["messages"][1]["icon"], "error");
    EXPECT_EQ(TreeContents(medium, true), before);
}

TEST_F(ConvertRunTest, UnsupportedOrMissingMediumIsNotConvertible) {
    MediumContents layout = Cadastral();
    // The survey edition is the one thing changed from the usual layout, so the refusal can be put
    // down to it.
    layout.surveyEdition = "地籍201504-01";
    std::string medium = Medium("u", layout);
    auto before = TreeContents(medium, true);
    RunResult r = RunProgram({"convert", medium, "--yes", "--json"}, Options());
    // Status 3 sets a medium that cannot be converted apart from a refused or cancelled
    // conversion, which gives 1.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(Json(r)["outcome"], "not-convertible");
    EXPECT_NE(r.err.find("＞非対応の納品媒体「地籍201504-01」です。"), std::string::npos) << r.err;
    EXPECT_EQ(TreeContents(medium, true), before);

    RunResult none = RunProgram({"convert", temp / "nowhere", "--yes"}, Options());
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("納品媒体が見つかりません。"), std::string::npos) << none.err;
}

TEST_F(ConvertRunTest, BadArgumentsTouchNothing) {
    std::string medium = Medium("m");
    std::string extra = temp / "extra.pdf";
    WriteFile(extra, "pdf");
    auto before = TreeContents(medium, true);
    // Every entry needs at least two elements, as the failure messages below print edits[0] and
    // edits[1].
    std::vector<std::vector<std::string>> cases = {
        {"--mark", "4"},                               // no row 4
        {"--unmark", "1", "--area", "2=99"},           // no area 99, after a valid edit
        {"--add", "7:" + extra},                       // no area 7
        {"--add", "2:" + extra, "--subtitle", "5=x"},  // the added row is 4, not 5
        {"--mark", "1-2"},                             // malformed
        {"--area", "1:2"},
    };
    for (const auto& edits : cases) {
        std::vector<std::string> args = {"convert", medium, "--yes"};
        args.insert(args.end(), edits.begin(), edits.end());
        RunResult r = RunProgram(args, Options());
        EXPECT_EQ(r.status, 2) << edits[0] << " " << edits[1] << "\n" << r.out << r.err;
        // No confirmation in the output: the arguments are rejected before the user is asked, even
        // when a valid edit precedes the bad one.
        EXPECT_EQ(r.out.find(kConfirm), std::string::npos) << r.out;
        EXPECT_EQ(TreeContents(medium, true), before) << edits[0] << " " << edits[1];
    }
    EXPECT_EQ(ReadFile(extra), "pdf");
}

// The unsupported medium stands between two good ones, which shows that a failure does not end the
// batch. The single results 0, 3 and 0 give exit status 3.
TEST_F(ConvertRunTest, BatchConvertsEachMediumAndExitsWithTheWorst) {
    std::string a = Medium("a");
    MediumContents unsupported = Cadastral();
    unsupported.surveyEdition = "地籍201504-01";
    std::string u = Medium("u", unsupported);
    MediumContents urban;
    urban.surveyEdition = "都市201604-01";
    urban.areas = {{1, "", 0, "PDF"}};
    urban.withTiseki = false;
    std::string b = Medium("b", urban);
    auto untouched = TreeContents(u, true);

    RunResult r = RunProgram({"convert", a, u, b, "--yes", "--json"}, Options());
    EXPECT_EQ(r.status, 3) << r.err;
    nlohmann::json j = Json(r);
    // Several folders give an array with one report each, in command-line order, where a single
    // folder gives a plain object.
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["folder"], a);
    EXPECT_EQ(j[0]["outcome"], "converted");
    EXPECT_EQ(j[1]["outcome"], "not-convertible");
    EXPECT_EQ(j[1]["exitStatus"], 3);
    EXPECT_EQ(j[2]["outcome"], "converted");
    EXPECT_EQ(j[2]["messages"].back()["text"], kDone);
    ExpectConverted(a);
    // ExpectConverted looks for the 地籍 edition and would fail on this medium, so its own new
    // edition is checked instead.
    EXPECT_NE(ReadCp932(b + "SURVEY/SURVEY.XML").find("都市201704-01"), std::string::npos);
    EXPECT_EQ(TreeContents(u, true), untouched);

    RunResult both = RunProgram({"convert", Medium("c"), Medium("d"), "--yes"}, Options());
    EXPECT_EQ(both.status, 0) << both.err;
}

TEST_F(ConvertRunTest, SeparateRunsConvertInParallel) {
    std::vector<std::string> media;
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const char* name : {"p1", "p2", "p3"}) {
        media.push_back(Medium(name));
        runs.push_back(std::make_unique<ProgramRun>(
            std::vector<std::string>{"convert", media.back(), "--yes", "--unmark", "1"},
            Options()));
    }
    // All runs are started before the first Wait; starting and waiting in one loop would run them
    // one after another.
    for (auto& run : runs) run->Start();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        RunResult r = runs[i]->Wait();
        EXPECT_EQ(r.status, 0) << r.err;
        ExpectConverted(media[i]);
        // Row 1 was unmarked, so the second photo of area 2 takes the name TF2H1001.PDF and keeps
        // its own subtitle.
        EXPECT_EQ(ListedPhotos(media[i] + "SURVEY/TISEKI/SURV_TSK.XML"),
                  (Photos{{"F1PROC_2/TF2H1001.PDF", "①測量標2-2～"},
                          {"F1PROC_10/TF0H1001.JPG", "①測量標10-1～"}}));
    }
    EXPECT_TRUE(TreeContents(tmp(), true).empty());  // every run removed its own work folder
}

}  // namespace
}  // namespace orvo::test
