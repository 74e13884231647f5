// The file work of a conversion that unregisters the first photograph of every area, so
// every later photograph moves down one serial: ConvertMedia on a fresh copy of the medium,
// through a file system that counts its calls (on the medium file system, as the programs run). The
// counters per row stay flat from 2,000 to 20,000 rows when the work is linear.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchMedia.h"
#include "BenchPrompt.h"
#include "CountingFileSystem.h"
#include "TempFolder.h"
#include "core/sys/MediumFileSystem.h"
#include "core/model/MediaSession.h"
#include "core/operations/Conversion.h"
#include "core/operations/MediaLoading.h"

namespace {

void BM_ConvertUnmarkFirstRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int areas = rows / orvo::bench::kPhotosPerArea;
    orvo::test::TempFolder root;
    const std::string copy = root / "medium/";
    const std::string work = root / "work/";
    orvo::test::MakeFolders(work);
    orvo::CMediumFileSystem medium;
    orvo::bench::CountingFileSystem fs(medium);
    double calls = 0, changes = 0, listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        orvo::bench::CopyMedium(areas, copy);
        orvo::bench::BenchPrompt prompt;
        orvo::CMediaSession session(fs, prompt, work);
        orvo::LoadMedia(session, copy);
        std::vector<int> firstRows;
        for (int row = 0; row < session.GetDeliverableCount(); row += orvo::bench::kPhotosPerArea)
            firstRows.push_back(row);
        session.SetMark(firstRows, false);
        session.RebuildRegisteredNames();
        fs.Reset();
        state.ResumeTiming();

        const bool converted = orvo::ConvertMedia(session);

        state.PauseTiming();
        if (!converted || prompt.problems) {
            state.SkipWithError("the conversion failed");
            break;
        }
        calls += static_cast<double>(fs.calls);
        changes += static_cast<double>(fs.changes);
        listed += static_cast<double>(fs.listedEntries);
        state.ResumeTiming();
    }
    const double per = static_cast<double>(state.iterations()) * rows;
    state.counters["fs_calls_per_row"] = calls / per;
    state.counters["renames_unlinks_per_row"] = changes / per;
    state.counters["listed_entries_per_row"] = listed / per;
    state.SetComplexityN(rows);
}

BENCHMARK(BM_ConvertUnmarkFirstRows)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
