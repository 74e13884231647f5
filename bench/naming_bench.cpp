// RebuildRegisteredNames on large lists: rows spread over 100 areas, mixed PDF and JPEG.
#include <benchmark/benchmark.h>

#include <string>

#include "core/model/AreaList.h"
#include "core/model/DeliverableList.h"

namespace {

void BM_RebuildRegisteredNames(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    orvo::CAreaList areas;
    for (int a = 1; a <= 100; ++a)
        areas.AddAreaFolder(a, "SURVEY/TISEKI/WORK/F1PROC_" + std::to_string(a));
    orvo::CDeliverableList list;
    for (int i = 0; i < rows; ++i) {
        const char* ext = (i % 3 == 0) ? ".jpg" : ".pdf";
        list.AddDeliverable("/media/photos/写真" + std::to_string(i) + ext, 1 + i % 100, "",
                            "副題");
    }
    list.RebuildRegisteredNames(areas);
    int row = 0;
    for (auto _ : state) {
        // One mark toggled per iteration, as a click in the list does.
        list.ToggleMark(row);
        benchmark::DoNotOptimize(list.RebuildRegisteredNames(areas));
        row = (row + 7919) % rows;
    }
    state.SetComplexityN(rows);
}

BENCHMARK(BM_RebuildRegisteredNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
