// The power goes at each call of a conversion in turn: the disk keeps only what was flushed,
// and of the rest any part (entries of folders, bytes of files, a record cut short). The next
// program to open the medium recovers it, which leaves it exactly as it was or exactly as the
// conversion makes it, and says which. The conversion shifts, swaps, adds, unmarks and moves
// photos between areas.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "MediumFixture.h"
#include "MemoryFileSystem.h"
#include "TreeSnapshot.h"
#include "core/journal/Journal.h"
#include "core/operations/ConversionRecovery.h"

namespace orvo {
namespace {

using test::CadastralMedium;
using test::MemoryFileSystem;

constexpr char kMedium[] = "/m/";

// The files of the medium on disk as the memory file system holds them: "/m/" + path, bytes.
std::map<std::string, std::string> MediumFiles() {
    const CadastralMedium m(CadastralMedium::Photos{{"TF1H1002.PDF", "photo b"},
                                                    {"TF1H1001.PDF", "photo a"},
                                                    {"TF1H1005.PDF", "photo e"},
                                                    {"TF1H1004.PDF", "photo d"}},
                            CadastralMedium::Photos{{"TF2H1001.PDF", "photo 2a"},
                                                    {"TF2H1002.PDF", "photo 2b"},
                                                    {"TF2H1003.PDF", "photo 2c"}});
    std::map<std::string, std::string> files;
    for (const auto& [path, entry] : test::SnapshotTree(m.root))
        if (entry.type == 'f') files[kMedium + path] = entry.content;
    files["/o/new.jpg"] = "new photo";
    return files;
}

void Build(MemoryFileSystem& fs, const std::map<std::string, std::string>& files) {
    fs.AddFolder("/work");
    for (const auto& [path, bytes] : files) fs.AddFile(path, bytes);
}

// The medium's entries, "/m/..." paths.
std::map<std::string, std::string> MediumTree(const MemoryFileSystem& fs) {
    std::map<std::string, std::string> tree;
    for (const auto& [path, what] : fs.Tree())
        if (path.starts_with(kMedium)) tree[path] = what;
    return tree;
}

// Loads the medium, edits it (rows 1 and 2 swap names; row 3 unmarked, so its file goes and
// row 4 moves down; row 4 of area 1 moved to area 2; area 2's first photo unmarked, the rest
// moving down; a photo added) and converts, the power cut at `cutAt` calls after the load (0:
// never). The result of the convert command.
test::RunResult Convert(MemoryFileSystem& fs, long cutAt) {
    test::GoAheadPrompt prompt;
    CMediaSession session(fs, prompt, "/work/");
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, kMedium);
    session.SetMark({2, 4}, false);
    session.AssignArea({3}, 2);
    session.AddDeliverable("/o/new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    fs.StartTracking();
    if (cutAt > 0) fs.CutPowerAt(cutAt);
    return test::RunConvertCommand(session);
}

TEST(PowerCut, AtAnyCallRecoveryEndsBeforeOrAfter) {
    const std::map<std::string, std::string> files = MediumFiles();
    std::map<std::string, std::string> before, after;
    long total = 0;
    {
        MemoryFileSystem fs;
        Build(fs, files);
        before = MediumTree(fs);
        const long start = fs.calls();
        ASSERT_EQ(test::RunResult::Converted, Convert(fs, 0));
        after = MediumTree(fs);
        total = fs.calls() - start;
    }
    ASSERT_NE(before, after);
    ASSERT_GT(total, 50);

    int rolledBack = 0, finished = 0;
    for (long k = 1; k <= total; ++k) {
        // Seed 0: everything not flushed is lost; the others keep a random part of it.
        for (std::uint32_t seed :
             {0u, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k + total)}) {
            SCOPED_TRACE("power cut at call " + std::to_string(k) + ", seed " +
                         std::to_string(seed));
            MemoryFileSystem fs;
            Build(fs, files);
            const test::RunResult result = Convert(fs, k);
            if (!fs.powerCut()) {
                // The load made more calls than the count of a clean run: nothing was cut.
                EXPECT_EQ(test::RunResult::Converted, result);
                continue;
            }
            fs.PowerCut(seed);

            test::GoAheadPrompt prompt;
            const RecoveryOutcome outcome = RecoverInterruptedConversion(fs, prompt, kMedium);
            ASSERT_NE(RecoveryOutcome::Failed, outcome)
                << (prompt.texts.empty() ? "" : prompt.texts[0]);
            const auto now = MediumTree(fs);
            if (outcome == RecoveryOutcome::Finished) {
                ++finished;
                EXPECT_EQ("", test::MapDiff(after, now)) << "reported as finished";
            } else {
                rolledBack += outcome == RecoveryOutcome::RolledBack;
                EXPECT_EQ("", test::MapDiff(before, now)) << "reported as rolled back or untouched";
            }
            EXPECT_EQ(JournalState::None, FindJournal(fs, kMedium));
            if (HasFailure()) return;  // one broken cut tells enough
        }
    }
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(finished, 0);
    std::printf("[ %ld cut points, 3 outcomes each: %d rolled back, %d finished ]\n", total,
                rolledBack, finished);
}

}  // namespace
}  // namespace orvo
