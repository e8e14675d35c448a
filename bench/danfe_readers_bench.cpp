// Cost of filling the DANFE datasets from the outside sample invoices (a one-item and a
// 41-item note), the reading share of the DANFE road.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_samples.h"
#include "danfe/danfe_dados_40.h"

namespace trevolan {
namespace {

void FillDatasets(benchmark::State& state, const char* sample) {
    const std::string xml = ReadSampleOrSkip(state, sample);
    if (xml.empty()) return;
    TvlxNFeDanfeDados40 reader;
    reader.SetValidarRegrasNegocio(false);
    for (auto _ : state) {
        reader.SetXml(xml);
        reader.PopulaDataSet();
        benchmark::DoNotOptimize(reader.GetDataSourceItens().RecordCount());
    }
}

void FillOneItemNote(benchmark::State& state) { FillDatasets(state, "nfe400-1item.xml"); }
void FillFortyOneItemNote(benchmark::State& state) { FillDatasets(state, "nfe400-41items.xml"); }

BENCHMARK(FillOneItemNote)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillFortyOneItemNote)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trevolan
