// Whole media holding symbolic links, loaded and converted on the medium file system as the
// programs do: a link on a medium is not a file or folder of it, and nothing outside the
// medium is listed as a photograph, read into it, moved, changed or deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Cp932.h"
#include "FaultyFileSystem.h"
#include "FixtureMedia.h"
#include "GoAheadPrompt.h"
#include "TempFolder.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/MediaLoading.h"
#include "core/operations/PreConversionChecks.h"
#include "core/sys/MediumFileSystem.h"

namespace orvo {
namespace {

namespace sfs = std::filesystem;

using test::GoAheadPrompt;

// Every entry below `folder` as lstat sees it: kind, mode and bytes or link target.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : sfs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        std::string state = std::to_string(st.st_mode) + " ";
        if (S_ISREG(st.st_mode)) state += test::ReadFile(entry.path());
        if (S_ISLNK(st.st_mode)) state += sfs::read_symlink(entry.path()).string();
        tree[sfs::relative(entry.path(), folder).string()] = state;
    }
    return tree;
}

// A cadastral medium at "地籍201604-01" with area 1 and its photographs TF1H1001..3.PDF in
// SURVEY/TISEKI/WORK/F1PROC_1, beside a place outside it:
//   outside/user/       the user's own folder: files named like the medium's photographs
//   outside/elsewhere/  where parts of the medium are moved to be linked back
//   outside/photos/     a photograph the user adds
class LinkedMedium {
public:
    LinkedMedium() {
        std::string error;
        if (!test::WriteMedium(test::MediumContents{.areas = {area}}, root, &error))
            throw std::runtime_error(error);
        for (const std::string& folder : {user, elsewhere, photos, work}) test::MakeFolders(folder);
        for (int serial = 1; serial <= 3; ++serial)
            test::WriteFile(user + test::PhotoFileName(area, serial),
                            "the user's own file " + std::to_string(serial));
        test::WriteFile(user + "notes.txt", "the user's notes");
        test::WriteFile(elsewhere + "secret.pdf", "a secret outside the medium");
        test::WriteFile(photos + "new.pdf", "a new photograph");
    }

    std::string Record(int serial = 0) const {
        return root + test::RecordFolderOf(1) +
               (serial ? "/" + test::PhotoFileName(area, serial) : "");
    }
    std::string Photo(int serial) const { return test::PhotoContent(area, serial); }

    // Moves `relative` of the medium to elsewhere/ and puts a link to it in its place.
    void MoveOutAndLink(const std::string& relative) const {
        const std::string moved = elsewhere + sfs::path(relative).filename().string();
        sfs::rename(root + relative, moved);
        sfs::create_symlink(moved, root + relative);
    }
    // Replaces `from` by `to` in SURV_TSK.XML (kept in CP932).
    void EditTsk(const std::string& from, const std::string& to) const {
        const std::string path = root + "SURVEY/TISEKI/SURV_TSK.XML";
        std::string text = test::FromCp932(test::ReadFile(path));
        const auto at = text.find(from);
        if (at == std::string::npos) throw std::runtime_error("not in SURV_TSK.XML: " + from);
        test::WriteFile(path, test::ToCp932(text.replace(at, from.size(), to)));
    }
    // Lists photograph 3 a second time in its record.
    void ListThirdPhotoTwice() const {
        const std::string name = "<地籍調査成果ファイル名>" + test::PhotoFileName(area, 3) + "<";
        EditTsk(name, name.substr(0, name.size() - 1) +
                          "</地籍調査成果ファイル名>\r\n\t\t</成果ファイル情報>\r\n\t\t"
                          "<成果ファイル情報>\r\n\t\t\t" +
                          name);
    }

    test::TempFolder dir;
    const test::AreaContents area{.areaNo = 1, .photos = 3};
    const std::string root = dir / "medium/";
    const std::string work = dir / "work/";
    const std::string outside = dir / "outside/";
    const std::string user = outside + "user/";
    const std::string elsewhere = outside + "elsewhere/";
    const std::string photos = outside + "photos/";
};

// A loaded row's file is a regular file of the medium, reached through no link.
void ExpectFileOfTheMedium(const LinkedMedium& m, const std::string& source) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(source.starts_with(m.root));
    EXPECT_TRUE(sfs::is_regular_file(sfs::symlink_status(source)));
    EXPECT_EQ(sfs::canonical(m.root).string() + "/" + source.substr(m.root.size()),
              sfs::canonical(source).string());
}

// No regular file of the medium holds the bytes of a file the medium must not reach.
void ExpectNoBytesFrom(const LinkedMedium& m, const std::set<std::string>& forbidden) {
    for (const auto& entry : sfs::recursive_directory_iterator(m.root)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        EXPECT_EQ(0u, forbidden.count(test::ReadFile(entry.path())))
            << entry.path() << " holds bytes from outside the medium";
    }
}

struct LinkCase {
    const char* name;
    std::function<void(LinkedMedium&)> plant;  // before loading
    int rows;                                  // rows loaded
    bool convertible;
    bool converts;
    std::function<void(LinkedMedium&)> swap = {};  // after loading, before converting
    bool addPhoto = false;                         // the user adds outside/photos/new.pdf to area 1
    std::function<void(const LinkedMedium&)> check = {};
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

const LinkCase kCases[] = {
    // Beside the real F1PROC_1, a link f1proc_1 to the user's folder, and SURV_TSK.XML names
    // the record folder in that case: the name resolves to the real folder.
    {"CaseVariantRecordFolderLinksToTheUsersFolder",
     [](LinkedMedium& m) {
         sfs::create_directory_symlink(m.user, m.root + "SURVEY/TISEKI/WORK/f1proc_1");
         m.EditTsk("<地籍調査細区分フォルダ名>F1PROC_1<", "<地籍調査細区分フォルダ名>f1proc_1<");
     },
     3,
     true,
     true,
     {},
     false,
     [](const LinkedMedium& m) {
         // Photograph 1 unregistered: 2 and 3 moved down in the real folder.
         EXPECT_EQ(m.Photo(2), test::ReadFile(m.Record(1)));
         EXPECT_EQ(m.Photo(3), test::ReadFile(m.Record(2)));
         EXPECT_FALSE(test::Exists(m.Record(3)));
     }},
    {"ListedPhotoLinksToAFileOutsideListedTwice",
     [](LinkedMedium& m) {
         sfs::remove(m.Record(3));
         sfs::create_symlink(m.elsewhere + "secret.pdf", m.Record(3));
         m.ListThirdPhotoTwice();
     },
     2, true, true},
    {"ListedPhotoLinksToTheProcessEnvironmentListedTwice",
     [](LinkedMedium& m) {
         sfs::remove(m.Record(3));
         sfs::create_symlink("/proc/self/environ", m.Record(3));
         m.ListThirdPhotoTwice();
     },
     2, true, true},
    {"SurveyFolderIsALink", [](LinkedMedium& m) { m.MoveOutAndLink("SURVEY"); }, 0, false, false},
    {"TisekiFolderIsALink",
     [](LinkedMedium& m) { m.MoveOutAndLink("SURVEY/TISEKI"); },
     0,
     true,
     false,
     {},
     true},
    {"RecordFolderIsALink",
     [](LinkedMedium& m) { m.MoveOutAndLink(test::RecordFolderOf(1)); },
     0,
     true,
     false,
     {},
     true},
    // The record folder is moved out of the medium and a link to it put in its place between
    // loading and converting: the conversion stops instead of following the link.
    {"RecordFolderSwappedForALinkAfterLoading",
     {},
     3,
     true,
     false,
     [](LinkedMedium& m) { m.MoveOutAndLink(test::RecordFolderOf(1)); },
     true},
};

class MediumLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(MediumLinks, NothingOutsideTheMediumIsReadMovedOrDeleted) {
    const LinkCase& c = GetParam();
    LinkedMedium m;
    if (c.plant) c.plant(m);
    std::set<std::string> forbidden;
    for (const auto& entry : sfs::recursive_directory_iterator(m.outside))
        if (entry.is_regular_file() && !entry.path().string().starts_with(m.photos))
            forbidden.insert(test::ReadFile(entry.path()));
    forbidden.insert(test::ReadFile("/proc/self/environ"));
    const auto before = Snapshot(m.outside);

    CMediumFileSystem fs;
    GoAheadPrompt prompt;
    CMediaSession session(fs, prompt, m.work);
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, m.root);
    EXPECT_EQ(c.rows, session.GetDeliverableCount());
    for (const SEIKAITEM& item : session.deliverables().items())
        ExpectFileOfTheMedium(m, item.sourcePath);
    EXPECT_EQ(before, Snapshot(m.outside)) << "loading changed something outside";

    if (session.GetDeliverableCount() > 0) session.SetMark({0}, false);
    if (c.addPhoto) session.AddDeliverable(m.photos + "new.pdf", 1, "", "新規");
    session.RebuildRegisteredNames();
    if (c.swap) c.swap(m);
    const auto ready = Snapshot(m.outside);

    ASSERT_EQ(c.convertible, session.State().convertEnabled);
    if (c.convertible) {
        EXPECT_EQ(c.converts, CheckBeforeConversion(session) && ConvertMedia(session));
    }

    EXPECT_EQ(ready, Snapshot(m.outside)) << "the conversion changed something outside";
    ExpectNoBytesFrom(m, forbidden);
    if (c.check) c.check(m);
}

INSTANTIATE_TEST_SUITE_P(Table, MediumLinks, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A photograph swapped for a link to a file outside after loading: before the conversion
// starts, its check names the link; after that check, the photograph's own step refuses to
// move the link into the medium's new names. Either way everything is put back.
TEST(MediumLinksAfterLoading, PhotoSwappedForALinkIsNeverCommitted) {
    for (const bool afterTheCheck : {false, true}) {
        SCOPED_TRACE(afterTheCheck ? "after the check" : "before the conversion");
        LinkedMedium m;
        CMediumFileSystem medium;
        test::FaultyFileSystem fs(medium);
        GoAheadPrompt prompt;
        CMediaSession session(fs, prompt, m.work);
        session.fileOps().SetSleep([](std::chrono::milliseconds) {});
        LoadMedia(session, m.root);
        ASSERT_EQ(3, session.GetDeliverableCount());
        session.SetMark({0}, false);  // photographs 2 and 3 move down one serial
        session.RebuildRegisteredNames();
        const auto swap = [&m] {
            sfs::remove(m.Record(3));
            sfs::create_symlink(m.elsewhere + "secret.pdf", m.Record(3));
        };
        bool swapped = false;
        if (afterTheCheck) {
            // The first rename of the conversion (TIND_D01.DTD) comes after its check.
            fs.beforeEach = [&](long, test::FsOp op, const std::string&) {
                if (op != test::FsOp::RenameNoReplace || swapped) return;
                swapped = true;
                swap();
            };
        } else {
            swap();
        }

        EXPECT_FALSE(ConvertMedia(session));
        EXPECT_EQ(m.Photo(1), test::ReadFile(m.Record(1)));
        EXPECT_EQ(m.Photo(2), test::ReadFile(m.Record(2)));
        EXPECT_FALSE(sfs::is_symlink(m.Record(2)));
        EXPECT_TRUE(sfs::is_symlink(m.Record(3)));
        ExpectNoBytesFrom(m, {"a secret outside the medium"});
        ASSERT_FALSE(prompt.texts.empty());
        if (afterTheCheck) {
            EXPECT_TRUE(swapped);
            ASSERT_EQ(2u, prompt.texts.size());
            EXPECT_EQ(0u, prompt.texts[0].find(
                              "ファイルを名称変更できません。\n\n変更元ファイル:\n" + m.Record(3)))
                << prompt.texts[0];
            EXPECT_EQ("変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。",
                      prompt.texts.back());
        } else {
            EXPECT_NE(std::string::npos,
                      prompt.texts.back().find("・シンボリックリンクは変換できません："
                                               "SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.PDF"))
                << prompt.texts.back();
        }
    }
}

}  // namespace
}  // namespace orvo
