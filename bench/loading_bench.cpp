// Loading a medium as the front ends do (LoadMedia: the three XML files, a stat of every
// listed photograph, names rebuilt) at 2,000 and 20,000 photographs, on the medium file
// system as the programs load; and a medium of 20,000 and 40,000 survey areas with one
// photograph each, whose time should double, not quadruple.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchMedia.h"
#include "BenchPrompt.h"
#include "core/sys/MediumFileSystem.h"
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

void BM_LoadManyAreas(benchmark::State& state) {
    const int areas = static_cast<int>(state.range(0));
    const std::string& medium = orvo::bench::SharedMedium(areas, 1);
    orvo::bench::BenchPrompt prompt;
    for (auto _ : state) {
        orvo::CMediumFileSystem fs;
        orvo::CMediaSession session(fs, prompt);
        orvo::LoadMedia(session, medium);
        if (session.areas().GetAreaCount() != areas) {
            state.SkipWithError("not every area loaded");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadManyAreas)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
