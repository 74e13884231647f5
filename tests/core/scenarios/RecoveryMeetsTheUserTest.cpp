// A conversion killed partway, then the user touches the medium before the next program opens
// it: recovery never deletes or overwrites what the user put there, never deletes an original
// it keeps, and says what it left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "CaseName.h"
#include "FaultyFileSystem.h"
#include "MediumFixture.h"
#include "TreeSnapshot.h"
#include "core/journal/Journal.h"
#include "core/operations/ConversionRecovery.h"

namespace orvo {
namespace {

using test::CadastralMedium;
using test::FsOp;

const std::string kFolder = std::string(test::kRecordFolder) + "/";

// TF1H1001.PDF and TF1H1003.PDF listed; row 1 is unmarked and a photo added: TF1H1001.PDF is
// deleted, TF1H1003.PDF renamed to TF1H1001.PDF and the new photo copied in as TF1H1002.JPG.
CadastralMedium MakeMedium() {
    return CadastralMedium(
        CadastralMedium::Photos{{"TF1H1001.PDF", "photo a"}, {"TF1H1003.PDF", "photo c"}});
}

struct Case {
    const char* name;
    // The process is killed after the rename whose paths ("from\nto") hold this.
    std::string paths;
    // What the user does before recovery (medium root given).
    std::function<void(const CadastralMedium&)> meddle;
    RecoveryOutcome outcome;
    // Texts the message holds, and files that must hold these bytes afterwards.
    std::vector<std::string> said;
    std::vector<std::pair<std::string, std::string>> holds;
    // The deleted original is still kept in the journal, and named in the message.
    bool journalStays;
};

// The path of the file in the journal's kept/ that holds `bytes`; "" for none.
std::string KeptHolding(const CadastralMedium& m, const std::string& bytes) {
    for (const auto& [path, entry] : test::SnapshotTree(m.root))
        if (path.starts_with(".orvo-journal/kept/") && entry.content == bytes) return path;
    return {};
}

class RecoveryMeetsTheUser : public testing::TestWithParam<Case> {};

TEST_P(RecoveryMeetsTheUser, KeepsWhatTheUserPutThere) {
    const Case& c = GetParam();
    CadastralMedium m = MakeMedium();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::FaultySession faulty(m.work);
        auto& [fs, prompt, session] = faulty;
        LoadMedia(session, m.root);
        session.SetMark({0}, false);
        session.AddDeliverable(m.outside + "new.jpg", 1, "", "新規");
        session.RebuildRegisteredNames();
        bool armed = false;
        fs.beforeEach = [&](long, FsOp op, const std::string& path) {
            if (armed) ::raise(SIGKILL);
            armed = (op == FsOp::Rename || op == FsOp::RenameNoReplace) &&
                    path.find(c.paths) != std::string::npos;
        };
        test::RunConvertCommand(session);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion was not killed where the case says";

    c.meddle(m);
    test::GoAheadPrompt prompt;
    EXPECT_EQ(c.outcome, RecoverInterruptedConversion(RealFileSystem(), prompt, m.root));
    ASSERT_EQ(1u, prompt.texts.size());
    for (const std::string& text : c.said)
        EXPECT_NE(std::string::npos, prompt.texts[0].find(text)) << prompt.texts[0];
    for (const auto& [path, bytes] : c.holds)
        EXPECT_EQ(bytes, test::ReadFile(m.root + path)) << path;
    EXPECT_EQ(c.journalStays, FindJournal(RealFileSystem(), m.root) != JournalState::None);
    if (c.journalStays) {
        const std::string kept = KeptHolding(m, "photo a");
        ASSERT_NE("", kept) << "the original was deleted";
        EXPECT_NE(std::string::npos, prompt.texts[0].find(kept)) << prompt.texts[0];
    }
}

const Case kCases[] = {
    {"their photo where the run had put the new one",
     "F1PROC_1/TF1H1002.JPG",
     [](const CadastralMedium& m) { test::WriteFile(m.root + kFolder + "TF1H1002.JPG", "mine"); },
     RecoveryOutcome::RolledBack,
     {"変換前の状態に戻しました", "変換で作られたものではないため、削除せずに残しています",
      kFolder + "TF1H1002.JPG"},
     {{kFolder + "TF1H1002.JPG", "mine"},
      {kFolder + "TF1H1001.PDF", "photo a"},
      {kFolder + "TF1H1003.PDF", "photo c"}},
     false},
    {"a file at the name of an original the journal keeps",
     "F1PROC_1/TF1H1001.PDF\n",
     [](const CadastralMedium& m) { test::WriteFile(m.root + kFolder + "TF1H1001.PDF", "mine"); },
     RecoveryOutcome::Failed,
     {"別のファイルが置かれています", kFolder + "TF1H1001.PDF"},
     {{kFolder + "TF1H1001.PDF", "mine"}},
     true},
    // A log that lost its records (a power cut, a disk that lies about its flushes) beside an
    // original it keeps: the original is the only copy.
    {"a kept original no record accounts for",
     "F1PROC_1/TF1H1001.PDF\n",
     [](const CadastralMedium& m) {
         const std::string log = m.root + ".orvo-journal/log";
         const std::string text = test::ReadFile(log);
         test::WriteFile(log, text.substr(0, text.find('\n') + 1));
     },
     RecoveryOutcome::Failed,
     {"変換の記録にないファイル"},
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryMeetsTheUser, testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace orvo
