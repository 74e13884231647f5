// A medium whose conversion was interrupted: inspect reports it and changes nothing, recover
// and convert put it back first, and a medium another process is converting is left alone.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "RunFixture.h"

namespace orvo::test {
namespace {

const std::string kPhoto = "SURVEY/TISEKI/WORK/F1PROC_2/TF2H1001.PDF";
const std::string kRecovered =
    "前回の変換が中断されていたため、納品媒体フォルダを変換前の状態に戻しました。";
const std::string kBusy = "この納品媒体フォルダは他の変換処理が使用中です。";

class RecoverRunTest : public RunFixture {
protected:
    // The medium as a conversion killed right after it moved its first photo into the
    // journal leaves it; returns the medium as it was before.
    std::map<std::string, std::string> Interrupt(const std::string& medium) {
        const auto before = TreeContents(medium, true);
        MakeFolders(medium + ".orvo-journal/kept");
        MakeFolders(medium + ".orvo-journal/work");
        WriteFile(medium + ".orvo-journal/log",
                  "ORVO-JOURNAL 1\nK" + std::to_string(kPhoto.size()) + ":" + kPhoto + "1:0\n");
        EXPECT_EQ(0,
                  ::rename((medium + kPhoto).c_str(), (medium + ".orvo-journal/kept/0").c_str()));
        return before;
    }
};

TEST_F(RecoverRunTest, InspectReportsAndRecoverPutsBack) {
    const std::string medium = Medium("m");
    const auto before = Interrupt(medium);
    const auto interrupted = TreeContents(medium, true);

    RunResult r = RunProgram({"inspect", medium, "--json"}, Options());
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(true, Json(r)["interruptedConversion"]);
    r = RunProgram({"inspect", medium}, Options());
    EXPECT_NE(std::string::npos, r.out.find("中断された変換: あり")) << r.out;
    EXPECT_EQ(interrupted, TreeContents(medium, true)) << "inspect changed the medium";

    r = RunProgram({"recover", medium}, Options());
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find(kRecovered)) << r.out;
    EXPECT_EQ(before, TreeContents(medium, true));

    r = RunProgram({"recover", medium}, Options());
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("中断された変換はありません。")) << r.out;
    r = RunProgram({"inspect", medium, "--json"}, Options());
    EXPECT_FALSE(Json(r).contains("interruptedConversion"));
}

TEST_F(RecoverRunTest, ConvertRecoversFirst) {
    const std::string medium = Medium("m");
    Interrupt(medium);
    RunResult r = RunProgram({"convert", medium, "--yes"}, Options());
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_LT(r.out.find(kRecovered), r.out.find("変換は正常に終了しました。")) << r.out;
    EXPECT_EQ(PhotoContent(Cadastral().areas[0], 1), ReadFile(medium + kPhoto));
    EXPECT_FALSE(Exists(medium + ".orvo-journal"));
}

// Another process holds the medium: nothing is recovered or converted.
TEST_F(RecoverRunTest, BusyMediumIsLeftAlone) {
    const std::string medium = Medium("m");
    Interrupt(medium);
    const auto interrupted = TreeContents(medium, true);
    const int fd = ::open(medium.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", medium, "--yes"},
          std::vector<std::string>{"recover", medium}}) {
        RunResult r = RunProgram(args, Options());
        EXPECT_EQ(1, r.status) << args[0];
        EXPECT_NE(std::string::npos, r.err.find(kBusy)) << r.err;
        EXPECT_EQ(interrupted, TreeContents(medium, true)) << args[0];
    }
    ::close(fd);
}

// A medium the user cannot write keeps its journal, and says so.
TEST_F(RecoverRunTest, RecoveryThatCannotWriteFails) {
    const std::string medium = Medium("m");
    Interrupt(medium);
    const auto interrupted = TreeContents(medium, true);
    RunOptions o = Options();
    o.asNobody = true;
    o.mustNotWrite = medium;
    RunResult r = RunProgram({"recover", medium}, o);
    if (r.status == kCannotDropPrivileges) GTEST_SKIP() << "not running as root";
    EXPECT_EQ(1, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.err.find("前回中断された変換の後処理ができませんでした。"))
        << r.out << r.err;
    EXPECT_EQ(interrupted, TreeContents(medium, true));
}

// A folder that cannot be opened is not reported as consistent.
TEST_F(RecoverRunTest, FolderThatCannotBeOpenedFails) {
    const std::string medium = Medium("m");
    for (const std::string& folder : {medium + "missing", medium + "INDEX_D.XML"}) {
        RunResult r = RunProgram({"recover", folder}, Options());
        EXPECT_EQ(1, r.status) << folder;
        EXPECT_NE(std::string::npos, r.err.find("納品媒体フォルダを開けません")) << r.err;
        EXPECT_EQ(std::string::npos, r.out.find("中断された変換はありません。")) << r.out;
    }
}

}  // namespace
}  // namespace orvo::test
