// Loading a medium as the front ends do (LoadMedia: the three XML files, a stat of every
// listed photograph, names rebuilt) at 2,000 and 20,000 photographs, on the medium file
// system as the programs load.
#include <benchmark/benchmark.h>

#include "BenchMedia.h"
#include "BenchPrompt.h"
#include "core/io/MediumFileSystem.h"
#include "core/model/MediaSession.h"
#include "core/operations/MediaLoading.h"

namespace {

void BM_LoadMedia(benchmark::State& state) {
    const int areas = static_cast<int>(state.range(0)) / orvo::bench::kPhotosPerArea;
    const std::string& medium = orvo::bench::SharedMedium(areas);
    orvo::bench::BenchPrompt prompt;
    for (auto _ : state) {
        orvo::CMediumFileSystem fs;
        orvo::CMediaSession session(fs, prompt);
        orvo::LoadMedia(session, medium);
        if (session.GetDeliverableCount() != state.range(0)) {
            state.SkipWithError("the medium did not load whole");
            break;
        }
        benchmark::DoNotOptimize(session.GetDeliverableCount());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadMedia)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
