// A conversion killed before each of its file-system calls, in turn: every management file
// is left whole (a version the conversion writes), the medium still loads, and no deliverable
// file is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "FaultyFileSystem.h"
#include "MediumFixture.h"
#include "media/BuiltInDtdImage.h"

namespace orvo {
namespace {

using test::CadastralMedium;
using test::FaultyFileSystem;
using test::FsOp;

const char* const kXmlFiles[] = {"INDEX_D.XML", "SURVEY/SURVEY.XML", "SURVEY/TISEKI/SURV_TSK.XML"};

// Photos listed in this order get swapped (1002 <-> 1001, needing the work folder),
// TF1H1005.PDF is deleted, TF1H1004.PDF renumbered to 1003 and the new photo added as 1004.
CadastralMedium MakeMedium() {
    return CadastralMedium({{"TF1H1002.PDF", "photo b"},
                            {"TF1H1001.PDF", "photo a"},
                            {"TF1H1005.PDF", "photo e"},
                            {"TF1H1004.PDF", "photo d"}});
}

// Every content that must survive somewhere (the deleted photo's need not).
const std::set<std::string> kKept = {"photo a", "photo b", "photo d", "new photo"};

// Loads the medium, makes the edits and runs the convert command; `hook` sees every call of
// the command (not of the load).
void Convert(const CadastralMedium& m,
             std::function<void(long, FsOp, const std::string&)> hook = {}) {
    FaultyFileSystem fs;
    test::GoAheadPrompt prompt;
    CMediaSession session(fs, prompt, m.work);
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, m.root);
    session.SetMark({2}, false);
    session.AddDeliverable(m.outside + "new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    const long before = fs.calls();
    if (hook)
        fs.beforeEach = [&](long n, FsOp op, const std::string& path) {
            hook(n - before, op, path);
        };
    test::RunConvertCommand(session);
    fs.beforeEach = {};
}

// The contents of every regular file below `folder`.
std::multiset<std::string> Contents(const std::string& folder) {
    std::multiset<std::string> out;
    for (const auto& [path, e] : test::SnapshotTree(folder))
        if (e.type == 'f') out.insert(e.content);
    return out;
}

// Temporary files live on a memory file system when there is one: a few hundred runs of a
// conversion that syncs every file would otherwise take minutes.
class CrashSafety : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) savedTmp_ = old;
        hadTmp_ = old != nullptr;
        if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
    void TearDown() override {
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(CrashSafety, KilledBeforeAnyCallLeavesWholeFilesAndEveryPhoto) {
    // A clean run: the number of calls, and every version each management file passes through.
    std::map<std::string, std::set<std::string>> versions;
    long total = 0;
    {
        CadastralMedium m = MakeMedium();
        auto record = [&] {
            for (const char* file : kXmlFiles)
                if (test::Exists(m.root + file)) versions[file].insert(m.Get(file));
        };
        record();
        Convert(m, [&](long n, FsOp, const std::string&) {
            total = n;
            record();
        });
        record();
        ASSERT_EQ(kKept, [&] {
            std::set<std::string> got;
            for (const std::string& c : Contents(m.root))
                if (kKept.count(c)) got.insert(c);
            return got;
        }()) << "the clean run places every photo";
        EXPECT_FALSE(test::Exists(m.root + test::kRecordFolder + "/TF1H1005.PDF"));
    }
    ASSERT_GT(total, 50);
    for (const char* file : kXmlFiles) EXPECT_GE(versions[file].size(), 2u) << file;

    const std::set<std::string> dtds = {"<!-- old dtd -->\n", std::string(BuiltInDtdImage())};
    int killed = 0;
    for (long k = 1; k <= total; ++k) {
        SCOPED_TRACE("killed before call " + std::to_string(k));
        CadastralMedium m = MakeMedium();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Convert(m, [k](long n, FsOp, const std::string&) {
                if (n == k) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++killed;

        bool whole = true;
        for (const char* file : kXmlFiles) {
            const bool ok = test::Exists(m.root + file) && versions[file].count(m.Get(file));
            EXPECT_TRUE(ok) << file << " is not a version the conversion writes";
            whole = whole && ok;
        }
        // The DTD is the old one, the built-in one, or (between rename and rewrite) absent.
        for (const char* dtd : {"TIND_D01.DTD", "TIND_D04.DTD"}) {
            if (test::Exists(m.root + dtd)) {
                EXPECT_TRUE(dtds.count(m.Get(dtd))) << dtd << " is partly written";
            }
        }

        std::multiset<std::string> found = Contents(m.root);
        found.merge(Contents(m.work));
        found.merge(Contents(m.outside));
        for (const std::string& photo : kKept) EXPECT_TRUE(found.count(photo)) << photo << " lost";
        EXPECT_EQ("new photo", test::ReadFile(m.outside + "new.jpg"));

        if (whole) {
            test::GoAheadPrompt prompt;
            CMediaSession session(RealFileSystem(), prompt, m.work);
            LoadMedia(session, m.root);
            const MediaKind kind = session.State().kind;
            EXPECT_TRUE(kind == MediaKind::Convertible || kind == MediaKind::AlreadyConverted);
            EXPECT_EQ(1, session.GetAreaCount());
        }
        if (HasFailure()) break;  // one broken kill point tells enough
    }
    EXPECT_EQ(total, killed);
    std::printf("[ %d kill points checked ]\n", killed);
}

}  // namespace
}  // namespace orvo
