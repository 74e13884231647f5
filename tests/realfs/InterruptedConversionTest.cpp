// A conversion on an exFAT stick or an NTFS disk interrupted in the middle, then `orvo-convert
// recover`: the medium ends byte for byte as it was before or as the conversion makes it.
// Interrupted two ways: orvo-convert killed (SIGKILL), and the stick pulled out (the FUSE
// program serving it killed, the dead mount taken away, the volume repaired with its fsck and
// mounted again, as a careful user would).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "ScratchVolume.h"
#include "VolumeMedium.h"

namespace orvo::test {
namespace {

using namespace std::chrono_literals;

constexpr int kAreas = 20;
constexpr int kPhotos = 50;

enum class Interruption { KilledProgram, PulledStick };

struct InterruptionCase {
    VolumeKind kind;
    Interruption how;
};

void PrintTo(const InterruptionCase& c, std::ostream* out) {
    *out << NameOf(c.kind) << ", "
         << (c.how == Interruption::KilledProgram ? "orvo-convert killed" : "stick pulled out");
}

const ReferenceConversion& Reference() {
    static const ReferenceConversion reference =
        ConvertOnTmp(LargeMedium(kAreas, kPhotos), LargeMediumEdits(kPhotos));
    return reference;
}

bool JournalThere(const std::string& root) {
    return Exists(root + ".orvo-journal") || Exists(root + ".orvo-journal-new");
}

// Waits until the conversion has begun its journal (or has ended).
void WaitForTheJournal(ProgramRun& run, const std::string& root) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!JournalThere(root) && !run.Ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(200us);
}

// Waits for the program to end, killing it when it does not within a while.
RunResult Finish(ProgramRun& run) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!run.Ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    if (!run.Ended()) ::kill(run.pid(), SIGKILL);
    return run.Wait();
}

class InterruptedConversion : public ::testing::TestWithParam<InterruptionCase> {};

TEST_P(InterruptedConversion, RecoverGivesTheMediumBeforeOrAfter) {
    const InterruptionCase& c = GetParam();
    if (const std::string reason = CannotMount(c.kind); !reason.empty()) GTEST_SKIP() << reason;
    const ReferenceConversion& reference = Reference();
    ASSERT_EQ("", reference.error);
    int interrupted = 0;
    // After the journal appears: at once, then a little later each time, up to about the
    // whole conversion.
    for (const auto delay : {0ms, 5ms, 20ms, 60ms, 150ms, 300ms, 600ms}) {
        SCOPED_TRACE(testing::Message() << delay.count() << " ms after the journal appeared");
        ScratchVolume volume(c.kind, 64 << 20);
        ASSERT_EQ("", volume.error());
        std::string error;
        ASSERT_TRUE(WriteMedium(LargeMedium(kAreas, kPhotos), volume.root(), &error)) << error;
        TempFolder temp;
        std::vector<std::string> args = {"convert", volume.root()};
        for (const std::string& edit : LargeMediumEdits(kPhotos)) args.push_back(edit);
        args.push_back("--yes");
        RunOptions options;
        options.tmpdir = temp.path();
        ProgramRun run(args, options);
        run.Start();
        WaitForTheJournal(run, volume.root());
        std::this_thread::sleep_for(delay);
        if (c.how == Interruption::KilledProgram) {
            ::kill(run.pid(), SIGKILL);
            run.Wait();
        } else {
            ASSERT_EQ("", volume.PullOut());
            Finish(run);
            ASSERT_EQ("", volume.Check(true));
            ASSERT_EQ("", volume.Mount());
        }
        const bool left = JournalThere(volume.root());
        interrupted += left;

        const RunResult recovered = RunProgram({"recover", volume.root()}, options);
        EXPECT_EQ(0, recovered.status) << recovered.out << recovered.err;
        const TreeBytes now = TreeOf(volume.root());
        const std::string fromBefore = TreeDifferences(reference.before, now);
        const std::string fromAfter = TreeDifferences(reference.after, now);
        const bool before = fromBefore.empty(), after = fromAfter.empty();
        EXPECT_TRUE(before || after)
            << recovered.out << "differences from the medium before:\n"
            << fromBefore.substr(0, 2000) << "differences from the converted medium:\n"
            << fromAfter.substr(0, 2000);
        std::printf("%lld ms: %s, %s\n", static_cast<long long>(delay.count()),
                    left ? "interrupted" : "finished first",
                    before  ? "as before"
                    : after ? "converted"
                            : "NEITHER");
    }
    // Not one run cut short would show nothing.
    EXPECT_GT(interrupted, 0);
}

// FAT32 through fusefat is left out: killed, fusefat leaves a volume fsck.vfat has to repair,
// and the repair may take a file away (into FSCK0000.REC).
INSTANTIATE_TEST_SUITE_P(
    Volumes, InterruptedConversion,
    ::testing::Values(InterruptionCase{VolumeKind::Exfat, Interruption::KilledProgram},
                      InterruptionCase{VolumeKind::Exfat, Interruption::PulledStick},
                      InterruptionCase{VolumeKind::Ntfs, Interruption::PulledStick}),
    [](const auto& info) {
        return std::string(NameOf(info.param.kind)) +
               (info.param.how == Interruption::KilledProgram ? "ProgramKilled" : "StickPulled");
    });

}  // namespace
}  // namespace orvo::test
