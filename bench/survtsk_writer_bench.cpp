// CSurvTskFileWriter rewriting SURV_TSK.XML for 20,000 registered photographs: load, walk,
// rewrite the 100 marker photo records, save atomically.
#include <benchmark/benchmark.h>

#include "BenchMedia.h"
#include "BenchPrompt.h"
#include "TempFolder.h"
#include "core/formats/SurvTskFileWriter.h"
#include "core/sys/FileSystem.h"
#include "core/model/MediaSession.h"
#include "core/operations/MediaLoading.h"
#include "core/xml/XmlDrivers.h"

namespace {

void BM_SurvTskFileWriter(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    orvo::test::TempFolder root;
    const std::string copy = root / "medium/";
    orvo::bench::CopyMedium(rows / orvo::bench::kPhotosPerArea, copy);
    orvo::bench::BenchPrompt prompt;
    orvo::CMediaSession session(orvo::RealFileSystem(), prompt);
    orvo::LoadMedia(session, copy);
    // The first photograph of every area is left out, as after an unregistration.
    for (int row = 0; row < rows; row += orvo::bench::kPhotosPerArea) session.ToggleMark(row);
    session.RebuildRegisteredNames();
    const std::string path = copy + "SURVEY/TISEKI/SURV_TSK.XML";

    for (auto _ : state) {
        orvo::CSurvTskFileWriter writer(&session, path);
        if (!orvo::UpdateXmlFile(session.fs(), path, writer) || !writer.CheckResult()) {
            state.SkipWithError("SURV_TSK.XML was not written");
            break;
        }
    }
    state.SetComplexityN(rows);
}

BENCHMARK(BM_SurvTskFileWriter)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
