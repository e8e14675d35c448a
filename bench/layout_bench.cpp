// The report engine's share of the DANFE road: lay a DANFE-shaped template out over prepared
// datasets and write the PDF in memory, for a one-page note (one item) and a three-page note
// (sixty items). Every run changes the note's values, as each new note does, so values are
// shaped anew while the template's labels come from the measurer's cache.
#include <benchmark/benchmark.h>

#include <string>

#include "report/output/pdf_device.h"
#include "report/report.h"
#include "tests/report/danfe_shape_data.h"

namespace trevolan::report {
namespace {

std::string TemplatePath() {
    std::string source = __FILE__;
    return source.substr(0, source.rfind("/bench/")) + "/tests/report/templates/danfe_shape.rtm";
}

std::string Digits(long long value, std::size_t length) {
    std::string text = std::to_string(value);
    return text.size() >= length ? text.substr(text.size() - length)
                                 : std::string(length - text.size(), '0') + text;
}

// Gives the note the values of note number, as a new note would bring them.
void NextNote(testing::DanfeShapeData& data, long long number) {
    Dataset& dados = *data.dados;
    dados.First();
    dados.Edit();
    std::string suffix = " " + std::to_string(number);
    dados.SetFieldValue("CodBarra", "35240112345678000195550010" + Digits(number, 18));
    dados.SetFieldValue("EmitNome", "DISTRIBUIDORA EXEMPLO" + suffix);
    dados.SetFieldValue("DestNome", "COMERCIO DE TESTES" + suffix);
    dados.SetFieldValue("DestEnd", "RUA DAS FLORES," + suffix);
    dados.SetFieldValue("DestFoneFax", Digits(1932320000 + number, 10));
    dados.SetFieldValue("ValorTotProd", std::to_string(number % 9000 + 1000) + ",56");
    dados.SetFieldValue("ValorTotNota", std::to_string(number % 9000 + 1000) + ",56");
    dados.SetFieldValue("nProt", Digits(135240000000000 + number, 15));
    dados.SetFieldValue("TraNome", "TRANSPORTES" + suffix);
    dados.Post();
    Dataset& itens = *data.itens;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        itens.Edit();
        itens.SetFieldValue("ItemDescricao",
                            "PRODUTO DE TESTE" + suffix + " " + itens.FieldValue("Item"));
        itens.SetFieldValue("ItemVTotal", std::to_string(number % 500) + ",00");
        itens.Post();
    }
    dados.First();
}

void LayOutAndWrite(benchmark::State& state, int items, bool writePdf) {
    testing::DanfeShapeData data = testing::MakeDanfeShapeData({items}, 4);
    Report report;
    report.LoadTemplate(TemplatePath());
    data.Bind(report);
    long long note = 1;
    std::size_t pages = 0;
    for (auto _ : state) {
        NextNote(data, ++note);
        std::shared_ptr<const Document> document = report.Render();
        pages = document->PageCount();
        if (writePdf) {
            benchmark::DoNotOptimize(PdfDevice::WriteToBytes(*document));
        }
    }
    state.counters["pages"] = static_cast<double>(pages);
}

void LayoutAndPdfOnePage(benchmark::State& state) { LayOutAndWrite(state, 1, true); }
void LayoutAndPdfThreePages(benchmark::State& state) { LayOutAndWrite(state, 60, true); }
void LayoutOnlyOnePage(benchmark::State& state) { LayOutAndWrite(state, 1, false); }
void LayoutOnlyThreePages(benchmark::State& state) { LayOutAndWrite(state, 60, false); }

BENCHMARK(LayoutAndPdfOnePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutAndPdfThreePages)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutOnlyOnePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutOnlyThreePages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trevolan::report
