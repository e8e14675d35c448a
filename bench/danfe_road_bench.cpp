// The whole DANFE road in process: the sample invoice's XML text and a parameter text in, the
// PDF file out (parse, fill the datasets, lay out, write), for a one-item and a 41-item note.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "bench_samples.h"
#include "danfe/nfe_danfe.h"

namespace trevolan {
namespace {

void ExportDanfe(benchmark::State& state, const char* sample) {
    const std::string xml = ReadSampleOrSkip(state, sample);
    if (xml.empty()) return;
    const std::string pdf = "/tmp/trevolan-road-bench-" + std::to_string(getpid()) + ".pdf";
    const std::string params = std::string("VersaoManual=4.0\r\nImprimirVolume=1\r\n") +
                               "ModeloRetrato=" TREVOLAN_DATA_DIR "/Templates/vm40/Danfe/Retrato.rtm\r\n" +
                               "ModeloPaisagem=" TREVOLAN_DATA_DIR "/Templates/vm40/Danfe/Paisagem.rtm\r\n" +
                               "SalvarComo=" + pdf + "\r\n";
    TvlxNFeDanfe danfe;
    for (auto _ : state) {
        danfe.SetXML(xml);
        danfe.SetParams(params);
        danfe.Exportar();
    }
    unlink(pdf.c_str());
}

void ExportOneItemNote(benchmark::State& state) { ExportDanfe(state, "nfe400-1item.xml"); }
void ExportFortyOneItemNote(benchmark::State& state) { ExportDanfe(state, "nfe400-41items.xml"); }

BENCHMARK(ExportOneItemNote)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExportFortyOneItemNote)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trevolan
