// The whole DANFE road in process: an invoice's XML text and a parameter text in, the PDF file
// out (parse, fill the datasets, lay out, write): the outside sample invoices of one and 41
// items, and notes of 1, 41 and 1000 items made by the fixture kit.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_samples.h"
#include "danfe/nfe_danfe.h"
#include "generated_notes.h"
#include "page_faults.h"

namespace trevolan {
namespace {

// page_faults: the minor page faults one export costs, averaged over the timed loop; a warm
// export that reuses its memory stays near zero.
void ExportDanfe(benchmark::State& state, const std::string& xml) {
    const std::string pdf = ScratchFolder() + "danfe.pdf";
    const std::string params =
        std::string("VersaoManual=4.0\r\nImprimirVolume=1\r\n") +
        "ModeloRetrato=" TREVOLAN_DATA_DIR "/Templates/vm40/Danfe/Retrato.rtm\r\n" +
        "ModeloPaisagem=" TREVOLAN_DATA_DIR "/Templates/vm40/Danfe/Paisagem.rtm\r\n" +
        "SalvarComo=" + pdf + "\r\n";
    TvlxNFeDanfe danfe;
    const PageFaultCounter faults;
    for (auto _ : state) {
        danfe.SetXML(xml);
        danfe.SetParams(params);
        danfe.Exportar();
    }
    faults.Report(state);
}

void ExportSample(benchmark::State& state, const char* sample) {
    const std::string xml = ReadSampleOrSkip(state, sample);
    if (!xml.empty()) ExportDanfe(state, xml);
}

void ExportOneItemNote(benchmark::State& state) { ExportSample(state, "nfe400-1item.xml"); }
void ExportFortyOneItemNote(benchmark::State& state) { ExportSample(state, "nfe400-41items.xml"); }

void ExportGeneratedNote(benchmark::State& state) {
    ExportDanfe(state, GeneratedNote(static_cast<int>(state.range(0))));
}

BENCHMARK(ExportOneItemNote)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExportFortyOneItemNote)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExportGeneratedNote)->Arg(1)->Arg(41)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trevolan
