// Cost of filling the DANFE datasets from the outside sample invoices (a one-item and a
// 41-item note), the reading share of the DANFE road.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "danfe/danfe_dados_40.h"

namespace trevolan {
namespace {

std::string ReadSample(const char* name) {
    std::ifstream in(std::string(TREVOLAN_SHARED_DIR) + "/samples/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void FillDatasets(benchmark::State& state, const char* sample) {
    const std::string xml = ReadSample(sample);
    if (xml.empty()) {
        state.SkipWithError("the outside sample invoices are not beside the repository");
        return;
    }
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
