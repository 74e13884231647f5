// Media that loading cannot read whole: a management file too large to read and a record folder
// that cannot be listed or not even looked into. Loading says what it could not read, keeps
// every photograph it can reach, and the conversion refuses to drop registrations it could
// not see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ErrnoText.h"
#include "FaultyFileSystem.h"
#include "MediumFixture.h"

namespace orvo {
namespace {

using test::CadastralMedium;
using test::FaultyFileSystem;
using test::FsOp;
using test::kRecordFolder;

// A sparse file of `bytes`: a size check that reads first would cost that much memory.
void MakeHuge(const CadastralMedium& m, const std::string& relative, off_t bytes) {
    ASSERT_EQ(0, ::truncate((m.root + relative).c_str(), bytes));
}

struct UnreadableCase {
    const char* name;
    std::function<void(const CadastralMedium&)> spoil;
    std::function<void(FaultyFileSystem&, const CadastralMedium&)> faults;  // before loading
    MediaKind kind;
    int deliverables;
    std::vector<std::string> problems;  // as DescribeLoadProblem gives them
    bool converts;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kRecord = std::string(kRecordFolder) + "/";

// Every entry with its size and modification time: enough to see a change, without reading
// a file of hundreds of megabytes.
std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> Stamps(const std::string& root) {
    namespace sfs = std::filesystem;
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> stamps;
    for (const auto& e : sfs::recursive_directory_iterator(root)) {
        const auto size = e.is_regular_file() ? e.file_size() : 0;
        stamps[e.path().string()] = {size, e.last_write_time().time_since_epoch().count()};
    }
    return stamps;
}

const UnreadableCase kCases[] = {
    {"HugeIndexFile",
     [](const CadastralMedium& m) { MakeHuge(m, "INDEX_D.XML", off_t{3} << 30); },
     {},
     MediaKind::NoMedium,
     0,
     {"INDEX_D.XMLファイルが大きすぎるため読み込めませんでした。（上限 256 MiB）"},
     false},
    {"HugeSurvTskFile",
     // One byte over the limit.
     [](const CadastralMedium& m) {
         MakeHuge(m, "SURVEY/TISEKI/SURV_TSK.XML", (off_t{256} << 20) + 1);
     },
     {},
     MediaKind::Convertible,
     0,
     {"SURVEY/TISEKI/SURV_TSK.XMLファイルが大きすぎるため読み込めませんでした。（上限 256 MiB）"},
     false},
    // Read permission withheld: the listing fails, each listed name is still looked at.
    {"RecordFolderNotListable",
     {},
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         fs.Fail(FsOp::ListFolder, EACCES, "F1PROC_1", 0, -1);
     },
     MediaKind::Convertible,
     2,
     {},
     true},
    {"RecordFolderNotReadable",
     {},
     [](FaultyFileSystem& fs, const CadastralMedium&) {
         fs.Fail(FsOp::ListFolder, EACCES, "F1PROC_1", 0, -1);
         fs.Fail(FsOp::Lstat, EACCES, "F1PROC_1/", 0, -1);
     },
     MediaKind::Convertible,
     0,
     {"記録フォルダを読み込めませんでした。[" + kRecord + "]\n" + test::SysText(EACCES)},
     false},
};

class UnreadableMedium : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableMedium, SaysWhatItCouldNotReadAndDropsNothing) {
    const UnreadableCase& c = GetParam();
    CadastralMedium m;
    if (c.spoil) c.spoil(m);
    test::FaultySession faulty(m.work);
    auto& [fs, prompt, session] = faulty;
    if (c.faults) c.faults(fs, m);
    LoadMedia(session, m.root);
    EXPECT_EQ(c.kind, session.State().kind);
    EXPECT_EQ(c.deliverables, session.GetDeliverableCount());
    std::vector<std::string> problems;
    for (const LoadProblem& p : session.loadProblems())
        problems.push_back(DescribeLoadProblem(p, m.root));
    EXPECT_EQ(c.problems, problems);
    if (c.kind != MediaKind::Convertible) return;

    const auto before = Stamps(m.root);
    const test::RunResult result = test::RunConvertCommand(session);
    EXPECT_EQ(c.converts ? test::RunResult::Converted : test::RunResult::Failed, result);
    if (c.converts) {
        // Both photographs keep their registrations.
        EXPECT_NE(std::string::npos, m.Get("SURVEY/TISEKI/SURV_TSK.XML").find("TF1H1002.PDF"));
    } else {
        EXPECT_EQ(before, Stamps(m.root));
        ASSERT_FALSE(prompt.texts.empty());
        EXPECT_TRUE(prompt.texts.back().starts_with("変換を開始できませんでした。"))
            << prompt.texts.back();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableMedium, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UnreadableCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvo
