// The check that a medium is still what a session loaded: each kind of change another writer
// can make between loading and converting, found from what loading kept, and the message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FaultyFileSystem.h"
#include "FixtureMedia.h"
#include "ScriptedPrompt.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/LoadedMediumCheck.h"
#include "core/operations/MediaLoading.h"
#include "core/sys/MediumFileSystem.h"

namespace orvo {
namespace {

const std::string kRecord = "SURVEY/TISEKI/WORK/F1PROC_1/";
const std::string kSurvTsk = "SURVEY/TISEKI/SURV_TSK.XML";

// Area 1 with TF1H1001.PDF, TF1H1002.PDF and TF1H1003.PDF.
test::MediumContents ThreePhotos(int photos = 3) {
    test::MediumContents m;
    m.areas = {{.areaNo = 1, .name = "第一地区", .photos = photos}};
    return m;
}

timespec ModifiedTime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
    return st.st_mtim;
}

void SetModifiedTime(const std::string& path, timespec time) {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

// Writes `bytes` into the existing file at `path`, keeping the file (its inode).
void WriteInPlace(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fd, bytes.data(), bytes.size()));
    ::close(fd);
}

void Rename(const std::string& from, const std::string& to) {
    ASSERT_EQ(0, std::rename(from.c_str(), to.c_str())) << from << " -> " << to;
}

struct ChangeCase {
    const char* name;
    // Run on the medium folder ("…/medium/") before it is loaded, when given.
    std::function<void(const std::string& medium)> beforeLoad;
    // What the other writer does after the load; `spare` is a folder outside the medium.
    std::function<void(const std::string& medium, const std::string& spare)> change;
    std::vector<std::string> changed;  // relative to the medium, in the order reported
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

const ChangeCase kChanges[] = {
    {"NothingChanged", {}, [](const std::string&, const std::string&) {}, {}},
    {"PhotoRewrittenInPlaceSameSize",
     {},
     [](const std::string& m, const std::string&) {
         // The bytes of another photo (the same length), written into the file as `cp` does;
         // dated a second later, as a clock as coarse as the file system's would tell it.
         const std::string path = m + kRecord + "TF1H1002.PDF";
         timespec time = ModifiedTime(path);
         WriteInPlace(path, test::PhotoContent(ThreePhotos().areas[0], 3));
         time.tv_sec += 1;
         SetModifiedTime(path, time);
     },
     {kRecord + "TF1H1002.PDF"}},
    {"PhotoGrownInPlace",
     {},
     [](const std::string& m, const std::string&) {
         const std::string path = m + kRecord + "TF1H1001.PDF";
         const timespec time = ModifiedTime(path);
         WriteInPlace(path, test::ReadFile(path) + "more");
         SetModifiedTime(path, time);  // only the size tells
     },
     {kRecord + "TF1H1001.PDF"}},
    {"PhotoReplacedWithSameBytesAndTime",
     {},
     [](const std::string& m, const std::string& spare) {
         // Only the entry tells: another file with the very bytes and date put in its place.
         const std::string path = m + kRecord + "TF1H1003.PDF";
         const std::string copy = spare + "copy.pdf";
         test::WriteFile(copy, test::ReadFile(path));
         SetModifiedTime(copy, ModifiedTime(path));
         Rename(copy, path);
     },
     {kRecord + "TF1H1003.PDF"}},
    {"PhotoDeleted",
     {},
     [](const std::string& m, const std::string&) {
         ASSERT_EQ(0, std::remove((m + kRecord + "TF1H1003.PDF").c_str()));
     },
     {kRecord + "TF1H1003.PDF"}},
    {"PhotoRegisteredInSurvTsk",
     {},
     [](const std::string& m, const std::string& spare) {
         std::string error;
         ASSERT_TRUE(test::WriteMedium(ThreePhotos(4), spare + "four/", &error)) << error;
         Rename(spare + "four/" + kSurvTsk, m + kSurvTsk);
     },
     {kSurvTsk}},
    {"SurvTskMadeInOtherCaseAfterLoad",
     [](const std::string& m) { Rename(m + kSurvTsk, m + "SURVEY/TISEKI/saved.xml"); },
     [](const std::string& m, const std::string&) {
         Rename(m + "SURVEY/TISEKI/saved.xml", m + "SURVEY/TISEKI/surv_tsk.xml");
     },
     {kSurvTsk}},
    {"IndexRewritten",
     {},
     [](const std::string& m, const std::string&) {
         const std::string path = m + "INDEX_D.XML";
         WriteInPlace(path, test::ReadFile(path) + "\r\n");
     },
     {"INDEX_D.XML"}},
    {"MediumFolderReplacedByACopy",
     {},
     [](const std::string& m, const std::string& spare) {
         // Another medium with the same files in the loaded one's place, as a stick swapped
         // at the same mount point.
         const std::string folder = m.substr(0, m.size() - 1);
         Rename(folder, spare + "loaded");
         test::CopyTree(spare + "loaded/", m);
     },
     {"INDEX_D.XML", "SURVEY/SURVEY.XML", kSurvTsk, kRecord + "TF1H1001.PDF",
      kRecord + "TF1H1002.PDF", kRecord + "TF1H1003.PDF"}},
    {"RowsRenumberedByAnotherConversion",
     {},
     [](const std::string& m, const std::string&) {
         // Row 1 unregistered elsewhere: B and C move down one serial.
         const std::string r = m + kRecord;
         ASSERT_EQ(0, std::remove((r + "TF1H1001.PDF").c_str()));
         Rename(r + "TF1H1002.PDF", r + "TF1H1001.PDF");
         Rename(r + "TF1H1003.PDF", r + "TF1H1002.PDF");
     },
     {kRecord + "TF1H1001.PDF", kRecord + "TF1H1002.PDF", kRecord + "TF1H1003.PDF"}},
};

class LoadedMediumCheckTest : public testing::TestWithParam<ChangeCase> {
protected:
    test::TempFolder dir;
    const std::string medium = dir / "medium/";
    CMediumFileSystem fs;
    test::ScriptedPrompt prompt;
    CMediaSession session{fs, prompt};
};

// What changed is named, and the check refuses exactly then, changing nothing itself.
TEST_P(LoadedMediumCheckTest, NamesWhatChangedSinceLoading) {
    const ChangeCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(test::WriteMedium(ThreePhotos(), medium, &error)) << error;
    test::MakeFolders(dir / "spare");
    if (c.beforeLoad) c.beforeLoad(medium);
    LoadMedia(session, medium);
    ASSERT_TRUE(session.State().convertEnabled);
    c.change(medium, dir / "spare/");
    const test::Tree before = test::SnapshotTree(medium);

    std::vector<std::string> changed;
    for (const std::string& path : FindChangesSinceLoad(session)) {
        ASSERT_EQ(0u, path.find(medium)) << path;
        changed.push_back(path.substr(medium.size()));
    }
    EXPECT_EQ(c.changed, changed);

    EXPECT_EQ(c.changed.empty(), CheckUnchangedSinceLoad(session));
    if (c.changed.empty()) {
        EXPECT_TRUE(prompt.shown().empty());
    } else {
        ASSERT_EQ(1u, prompt.shown().size());
        EXPECT_EQ(0u, prompt.shown()[0].text.find(kMediumChangedSinceLoad));
        EXPECT_NE(std::string::npos, prompt.shown()[0].text.find("・" + c.changed[0] + "\n"));
        EXPECT_EQ(MsgIcon::Error, prompt.shown()[0].icon);
    }
    EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(medium)));
}

INSTANTIATE_TEST_SUITE_P(Table, LoadedMediumCheckTest, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A conversion that failed and was undone leaves the files where and as they were: 変換 may be
// tried again on what the window shows, without loading it anew.
TEST(LoadedMediumAfterRollBack, IsStillWhatWasLoaded) {
    test::TempFolder dir;
    const std::string medium = dir / "medium/";
    std::string error;
    ASSERT_TRUE(test::WriteMedium(ThreePhotos(), medium, &error)) << error;
    CMediumFileSystem mediumFs;
    test::FaultyFileSystem fs(mediumFs);
    test::ScriptedPrompt prompt;
    CMediaSession session{fs, prompt, dir / "work/"};
    test::MakeFolders(dir / "work");
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, medium);
    session.SetMark({0}, false);  // TF1H1001.PDF goes, the others move down
    session.RebuildRegisteredNames();
    const test::Tree loaded = test::SnapshotTree(medium);
    fs.Fail(test::FsOp::Rename, EIO, "SURV_TSK", 0, -1);  // the last step

    ASSERT_FALSE(ConvertMedia(session));
    ASSERT_FALSE(prompt.texts().empty());
    ASSERT_EQ("SURV_TSK.XMLファイルの変更に失敗しました。",
              prompt.texts()[prompt.texts().size() - 2]);
    ASSERT_EQ("変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。",
              prompt.texts().back());
    ASSERT_EQ("", test::TreeDiff(loaded, test::SnapshotTree(medium)));
    EXPECT_EQ(std::vector<std::string>{}, FindChangesSinceLoad(session));
}

TEST(LoadedMediumChangesText, NamesTheFirstFilesThenHowManyMore) {
    std::vector<std::string> changed{"/m/INDEX_D.XML"};
    for (int i = 1; i <= 6; ++i)
        changed.push_back("/m/" + kRecord + "TF1H100" + std::to_string(i) + ".PDF");
    EXPECT_EQ(
        "読み込んだ後に納品媒体フォルダが変更されました。変換は行っていません。\n"
        "次のファイルが読み込んだときと違います。\n"
        "・INDEX_D.XML\n"
        "・SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF\n"
        "・SURVEY/TISEKI/WORK/F1PROC_1/TF1H1002.PDF\n"
        "・SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.PDF\n"
        "・SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF\n"
        "ほか2件\n"
        "読み込み直した内容を確かめてから、もう一度変換してください。",
        DescribeChangesSinceLoad("/m", changed));
}

}  // namespace
}  // namespace orvo
