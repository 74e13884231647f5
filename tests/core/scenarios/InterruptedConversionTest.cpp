// A conversion killed before each of its file-system calls, or failing at each of its writes
// (full disk, I/O error, no permission; the Retry/Cancel message answered Cancel), in turn:
// the medium ends exactly as it was or exactly as the uninterrupted conversion makes it —
// names, bytes, modes, folders, every photo with its subtitle — and no journal is left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "FaultyFileSystem.h"
#include "MediumFixture.h"
#include "TreeSnapshot.h"
#include "core/journal/Journal.h"
#include "core/operations/ConversionRecovery.h"

namespace orvo {
namespace {

using test::CadastralMedium;
using test::FaultyFileSystem;
using test::FsOp;

const std::string kPutBack = "変換を中止しました。納品媒体フォルダは変換前の状態に戻しました。";
const std::string kNoJournal = "納品媒体フォルダに変換の記録を作成できませんでした。\n";

// Photos listed in this order get swapped (1002 <-> 1001, needing a saved copy),
// TF1H1005.PDF is deleted, TF1H1004.PDF renumbered to 1003 and the new photo added as 1004.
// Area 2's TF2H1001.PDF is deleted and its other photos move down one serial, on another
// write-behind lane than area 1's changes where the machine has two cores.
CadastralMedium MakeMedium() {
    return CadastralMedium(
        {{"TF1H1002.PDF", "photo b"},
         {"TF1H1001.PDF", "photo a"},
         {"TF1H1005.PDF", "photo e"},
         {"TF1H1004.PDF", "photo d"}},
        {{"TF2H1001.PDF", "photo 2a"}, {"TF2H1002.PDF", "photo 2b"}, {"TF2H1003.PDF", "photo 2c"}});
}

// Loads the medium, makes the edits and runs the convert command; `hook` sees every call of
// the command (not of the load), `faults` may arm the file system after the load, `texts`
// receives every text shown.
test::RunResult Convert(const CadastralMedium& m,
                        std::function<void(long, FsOp, const std::string&)> hook = {},
                        std::function<void(FaultyFileSystem&)> faults = {},
                        std::vector<std::string>* texts = nullptr, int retries = 0) {
    test::FaultySession faulty(m.work);
    auto& [fs, prompt, session] = faulty;
    prompt.retries = retries;
    LoadMedia(session, m.root);
    session.SetMark({2, 4}, false);
    session.AddDeliverable(m.outside + "new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    const long before = fs.calls();
    if (hook)
        fs.beforeEach = [&](long n, FsOp op, const std::string& path) {
            hook(n - before, op, path);
        };
    if (faults) faults(fs);
    const test::RunResult result = test::RunConvertCommand(session);
    fs.beforeEach = {};
    if (texts) *texts = prompt.texts;
    return result;
}

// Temporary files live on a memory file system when there is one: a few hundred runs of a
// conversion that syncs its files would otherwise take minutes.
class CrashSafety : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) savedTmp_ = old;
        hadTmp_ = old != nullptr;
        if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);

        // The medium before, and as a clean run leaves it.
        CadastralMedium m = MakeMedium();
        before_ = test::SnapshotTree(m.root);
        outside_ = test::SnapshotTree(m.outside);
        std::set<std::thread::id> changers;  // threads renaming or deleting photographs
        EXPECT_EQ(test::RunResult::Converted,
                  Convert(m, [&](long n, FsOp op, const std::string& path) {
                      total_ = n;
                      if ((op == FsOp::RenameNoReplace || op == FsOp::Unlink) &&
                          path.find("/WORK/F1PROC_") != std::string::npos)
                          changers.insert(std::this_thread::get_id());
                  }));
        after_ = test::SnapshotTree(m.root);
        // The two areas' changes run on write-behind lanes, side by side where there are two
        // cores, so every kill and failure below also meets them in flight together.
        changers.erase(std::this_thread::get_id());
        EXPECT_EQ(std::min(2u, std::max(1u, std::thread::hardware_concurrency())), changers.size());
        // The clean run places every photo with its subtitle.
        const std::string tsk = test::FromCp932(m.Get("SURVEY/TISEKI/SURV_TSK.XML"));
        for (const char* pair :
             {">TF1H1001.PDF</地籍調査成果ファイル名><地籍調査成果ファイル名副題>杭 TF1H1002.PDF<",
              ">TF1H1002.PDF</地籍調査成果ファイル名><地籍調査成果ファイル名副題>杭 TF1H1001.PDF<",
              ">TF1H1003.PDF</地籍調査成果ファイル名><地籍調査成果ファイル名副題>杭 TF1H1004.PDF<",
              ">TF1H1004.JPG</地籍調査成果ファイル名><地籍調査成果ファイル名副題>新規<",
              ">TF2H1001.PDF</地籍調査成果ファイル名><地籍調査成果ファイル名副題>杭 TF2H1002.PDF<",
              ">TF2H1002.PDF</地籍調査成果ファイル名><地籍調査成果ファイル名副題>杭 TF2H1003.PDF<"})
            EXPECT_NE(std::string::npos, tsk.find(pair)) << pair << "\n" << tsk;
        EXPECT_EQ("photo b", m.Get(std::string(test::kRecordFolder) + "/TF1H1001.PDF"));
        EXPECT_EQ("photo a", m.Get(std::string(test::kRecordFolder) + "/TF1H1002.PDF"));
        EXPECT_EQ("photo d", m.Get(std::string(test::kRecordFolder) + "/TF1H1003.PDF"));
        EXPECT_EQ("new photo", m.Get(std::string(test::kRecordFolder) + "/TF1H1004.JPG"));
        EXPECT_EQ("photo 2b", m.Get(std::string(test::kSecondRecordFolder) + "/TF2H1001.PDF"));
        EXPECT_EQ("photo 2c", m.Get(std::string(test::kSecondRecordFolder) + "/TF2H1002.PDF"));
    }
    void TearDown() override {
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // The calls that change data in a clean run, of the kind `only` (FsOp::Count: every kind).
    static long WritesOfACleanRun(FsOp only = FsOp::Count) {
        long writes = 0;
        CadastralMedium m = MakeMedium();
        Convert(m, {}, [&](FaultyFileSystem& fs) {
            fs.failWrite = [&](long, FsOp op, const std::string&) {
                writes += only == FsOp::Count || op == only;
                return 0;
            };
        });
        return writes;
    }

    // The medium equals `before_` or (when `mayBeDone`) `after_`; nothing outside changed.
    void ExpectBeforeOrAfter(const CadastralMedium& m, bool mayBeDone) {
        const test::Tree now = test::SnapshotTree(m.root);
        if (!mayBeDone || now != after_) {
            EXPECT_EQ("", test::TreeDiff(before_, now)) << "neither as it was nor converted";
        }
        EXPECT_EQ("", test::TreeDiff(outside_, test::SnapshotTree(m.outside)));
    }

    test::Tree before_, after_, outside_;
    long total_ = 0;

private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

// The number of calls varies a little from run to run (the lanes record their renames in as
// many writes as they take batches), so the kills go on until a run ends before its kill.
TEST_F(CrashSafety, KilledBeforeAnyCallRecoversToBeforeOrConverted) {
    ASSERT_GT(total_, 50);
    ASSERT_NE(before_, after_);
    int killed = 0, rolledBack = 0, finished = 0;
    bool completed = false;
    for (long k = 1; k <= 2 * total_ && !completed; ++k) {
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
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // The run made fewer calls than k: it is converted, with no journal left.
            completed = true;
            EXPECT_EQ("", test::TreeDiff(after_, test::SnapshotTree(m.root)));
            EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), m.root));
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++killed;

        // The next program to open the medium recovers it first.
        test::GoAheadPrompt prompt;
        const RecoveryOutcome outcome =
            RecoverInterruptedConversion(RealFileSystem(), prompt, m.root);
        ASSERT_NE(RecoveryOutcome::Failed, outcome)
            << (prompt.texts.empty() ? "" : prompt.texts[0]);
        rolledBack += outcome == RecoveryOutcome::RolledBack;
        finished += outcome == RecoveryOutcome::Finished;
        if (outcome == RecoveryOutcome::Finished) {
            EXPECT_EQ("", test::TreeDiff(after_, test::SnapshotTree(m.root)))
                << "reported as finished";
        }
        ExpectBeforeOrAfter(m, outcome != RecoveryOutcome::RolledBack);
        EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), m.root));
        if (HasFailure()) break;  // one broken kill point tells enough
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(killed, total_ / 2);
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(finished, 0);
    std::printf("[ %d kill points checked: %d rolled back, %d finished ]\n", killed, rolledBack,
                finished);
}

TEST_F(CrashSafety, FailureAtAnyWritePutsTheMediumBack) {
    const long writes = WritesOfACleanRun();
    ASSERT_GT(writes, 30);

    int runs = 0, failed = 0;
    for (long n = 1; n <= writes; ++n) {
        for (const int err : {ENOSPC, EIO, EPERM}) {
            SCOPED_TRACE("write " + std::to_string(n) + " fails with " + std::to_string(err));
            CadastralMedium m = MakeMedium();
            std::vector<std::string> texts;
            const test::RunResult result = Convert(
                m, {},
                [&](FaultyFileSystem& fs) {
                    fs.failWrite = [&](long i, FsOp, const std::string&) {
                        return i == n ? err : 0;
                    };
                },
                &texts);
            ++runs;
            // The confirmation and the deletion question are the user's, not the outcome.
            std::erase_if(texts, [](const std::string& t) {
                return t == test::kConfirm ||
                       t.find("変換対象外に指定されている成果があります") != std::string::npos;
            });
            if (result == test::RunResult::Converted) {
                // Got over it (a replacing rename refused is done again after a delete).
                EXPECT_EQ("", test::TreeDiff(after_, test::SnapshotTree(m.root)));
            } else {
                ++failed;
                // The checks refuse before any change; later the failing step says what
                // failed and the medium is put back.
                if (result == test::RunResult::Failed) {
                    ASSERT_FALSE(texts.empty());
                    if (texts.size() == 1) {
                        // The journal itself could not be made: nothing was changed.
                        EXPECT_EQ(0u, texts[0].find(kNoJournal)) << texts[0] << " / " << n;
                    } else {
                        EXPECT_EQ(kPutBack, texts.back());
                    }
                } else {
                    EXPECT_EQ(test::RunResult::ChecksRefused, result);
                }
                ExpectBeforeOrAfter(m, false);
            }
            EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), m.root));
            if (HasFailure()) return;  // one broken write point tells enough
        }
    }
    EXPECT_GT(failed, runs / 2);
    std::printf("[ %ld writes, %d failed runs checked ]\n", writes, runs);
}

TEST_F(CrashSafety, RenameFailingOnceIsGotOverWithRetry) {
    // Every rename of a clean run: the photographs', the management files' and the moves into
    // the journal.
    const long renames = WritesOfACleanRun(FsOp::RenameNoReplace);
    ASSERT_GT(renames, 5);

    int asked = 0;
    for (long n = 1; n <= renames; ++n) {
        SCOPED_TRACE("rename " + std::to_string(n) + " fails once");
        CadastralMedium m = MakeMedium();
        long seen = 0;
        std::vector<std::string> texts;
        const test::RunResult result = Convert(
            m, {},
            [&](FaultyFileSystem& fs) {
                fs.failWrite = [&](long, FsOp op, const std::string&) {
                    return op == FsOp::RenameNoReplace && ++seen == n ? EIO : 0;
                };
            },
            &texts, 1);
        const bool retried = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.starts_with("ファイルを名称変更できません。");
        });
        asked += retried;
        // A rename that asked is done again and the run goes on to the end; a file written
        // whole in one step (INDEX_D.XML, say) fails its step and the medium is put back.
        if (retried) {
            EXPECT_EQ(test::RunResult::Converted, result);
        }
        if (result == test::RunResult::Converted) {
            EXPECT_EQ("", test::TreeDiff(after_, test::SnapshotTree(m.root)));
        } else {
            ExpectBeforeOrAfter(m, false);
        }
        EXPECT_EQ(JournalState::None, FindJournal(RealFileSystem(), m.root));
        if (HasFailure()) return;
    }
    EXPECT_GT(asked, 0);
    std::printf("[ %ld renames checked, %d asked ]\n", renames, asked);
}

}  // namespace
}  // namespace orvo
