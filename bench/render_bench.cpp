// Drawing cost of a DANFE-like page: about 130 texts in boxes, their rules and frames, and the
// two Code 128 bar codes, measured as the layout measures them and written as PDF in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "report/output/pdf_device.h"
#include "report/output/raster_device.h"

namespace trevolan::report {
namespace {

// Sixty-three labels, one per cell. The grid puts four in a row, so they fill 16 rows from y 40 to
// 400, and the last row ends at 422, above the rules that start at 440.
const char* const Labels[] = {"NOME/RAZÃO SOCIAL",
                              "CNPJ/CPF",
                              "DATA DA EMISSÃO",
                              "ENDEREÇO",
                              "BAIRRO/DISTRITO",
                              "CEP",
                              "DATA DE SAÍDA/ENTRADA",
                              "MUNICÍPIO",
                              "FONE/FAX",
                              "UF",
                              "INSCRIÇÃO ESTADUAL",
                              "HORA DE SAÍDA",
                              "BASE DE CÁLCULO DE ICMS",
                              "VALOR DO ICMS",
                              "BASE DE CÁLCULO ICMS ST",
                              "VALOR DO ICMS SUBSTITUIÇÃO",
                              "VALOR TOTAL DOS PRODUTOS",
                              "VALOR DO FRETE",
                              "VALOR DO SEGURO",
                              "DESCONTO",
                              "OUTRAS DESPESAS ACESSÓRIAS",
                              "VALOR DO IPI",
                              "VALOR TOTAL DA NOTA",
                              "RAZÃO SOCIAL",
                              "FRETE POR CONTA",
                              "CÓDIGO ANTT",
                              "PLACA DO VEÍCULO",
                              "UF",
                              "CNPJ/CPF",
                              "ENDEREÇO",
                              "MUNICÍPIO",
                              "UF",
                              "INSCRIÇÃO ESTADUAL",
                              "QUANTIDADE",
                              "ESPÉCIE",
                              "MARCA",
                              "NUMERAÇÃO",
                              "PESO BRUTO",
                              "PESO LIQUIDO",
                              "INSCRIÇÃO MUNICIPAL",
                              "VALOR TOTAL DOS SERVIÇOS",
                              "BASE DE CALCULO DO ISSQN",
                              "VALOR DO ISSQN",
                              "NATUREZA DA OPERAÇÃO",
                              "INSCRIÇÃO ESTADUAL SUB. TRIBUTARIA",
                              "CNPJ",
                              "CHAVE DE ACESSO",
                              "DADOS DA NF-e",
                              "DATA DE RECEBIMENTO",
                              "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                              "COD. PROD.",
                              "DESCRIÇÃO DO PRODUTO/SERVIÇO",
                              "NCM/SH",
                              "CST",
                              "CFOP",
                              "UNID.",
                              "QUANT.",
                              "VALOR UNITARIO",
                              "VALOR TOTAL",
                              "B.CALC. ICMS",
                              "VALOR ICMS",
                              "VALOR IPI",
                              "ALIQUOTAS"};

// The count comes from the array's size, so adding a label adds a cell without other changes.
constexpr int LabelCount = sizeof Labels / sizeof Labels[0];
// The full 44 characters feed the upper bar code, and the first 36 feed the lower one.
const std::string AccessKey = "35240112345678000195550010000012341000012345";

// This builds a text run from its box, text and style, and leaves rotation at its default. The
// contingency text sets rotation after the call.
TextRun Run(PageBox box, std::string text, FontSpec font, HorizontalAlignment alignment,
            WordWrap wrap) {
    TextRun run;
    run.box = box;
    run.text = std::move(text);
    run.style = {std::move(font), alignment, wrap};
    return run;
}

// A page laid out as the layout engine would: every text measured before it is placed. The
// values carry the note number, so each note's values are shaped anew while labels are reused.
std::shared_ptr<const Document> DanfePage(const std::shared_ptr<const TextMeasurer>& measurer,
                                          int note, int pages) {
    // The page is A4 in points.
    DocumentBuilder builder({595.2756, 841.8898}, measurer);
    const double left = 18;
    const double width = 559;
    for (int pageNumber = 1; pageNumber <= pages; ++pageNumber) {
        std::size_t page = builder.AddPage();
        for (int index = 0; index < LabelCount; ++index) {
            // There are four columns, each 139.75 wide. Index 5 falls in column 1, row 1, so x =
            // 157.75 and y = 64.
            double x = left + (index % 4) * (width / 4);
            double y = 40 + (index / 4) * 24;
            PageBox frame{x, y, width / 4, 22};
            // The label sits 1 point inside the frame, 7 high. The value sits 9 below the frame's
            // top, 12 high, so both fit in the 22-point frame.
            TextRun label = Run({x + 1, y + 1, frame.width - 2, 7}, Labels[index], {"Arial", 5},
                                HorizontalAlignment::Left, WordWrap::Off);
            // The value includes the note number, e.g. "VALOR 7,12", and the third FontSpec member
            // is set for indexes 0, 3, 6 and so on.
            TextRun value =
                Run({x + 1, y + 9, frame.width - 2, 12},
                    "VALOR " + std::to_string(note) + "," + std::to_string(index),
                    {"Arial", 8, index % 3 == 0}, HorizontalAlignment::Centre, WordWrap::Off);
            // The measurement is thrown away; the call is there for the cost it adds to building
            // the page.
            measurer->Measure(label.text, label.style, label.LineLengthPoints());
            measurer->Measure(value.text, value.style, value.LineLengthPoints());
            builder.Add(page, label);
            builder.Add(page, value);
            // A frame with only its box set outlines each cell.
            Rectangle box;
            box.box = frame;
            builder.Add(page, box);
        }
        // Twelve vertical rules, width / 12 (about 46.58) apart, run from x 18 to about 530.4.
        for (int rule = 0; rule < 12; ++rule) {
            double x = left + rule * width / 12;
            builder.Add(page, Line{{x, 440}, {x, 700}, 0.5, LineStyle::Solid, Black});
        }
        builder.Add(page, Line{{left, 30}, {left + width, 30}, 0.5, LineStyle::Dashed, Black});
        TextRun memo = Run({left, 710, width, 60},
                           "Inf. Contribuinte: pedido " + std::to_string(note) +
                               "; mercadoria entregue em duas remessas, a segunda com a nota "
                               "complementar. Documento emitido por ME ou EPP optante pelo "
                               "Simples Nacional; nao gera direito a credito fiscal de IPI.",
                           {"Arial", 6}, HorizontalAlignment::Left, WordWrap::On);
        // The memo is measured against its 559-point line, so its wrapping is part of the timed
        // work.
        measurer->Measure(memo.text, memo.style, memo.LineLengthPoints());
        builder.Add(page, memo);
        // The folio text is added without being measured, unlike the other texts, e.g. "FOLHA:
        // 2/3".
        TextRun folha = Run({400, 20, 100, 10},
                            "FOLHA: " + std::to_string(pageNumber) + "/" + std::to_string(pages),
                            {"Arial", 8, true}, HorizontalAlignment::Left, WordWrap::Off);
        builder.Add(page, folha);
        TextRun contingency = Run({560, 40, 12, 760}, "DANFE EMITIDO EM CONTINGÊNCIA", {"Arial", 9},
                                  HorizontalAlignment::Centre, WordWrap::Off);
        contingency.rotation = TextRotation::Ccw270;
        builder.Add(page, contingency);
        BarCode key;
        key.box = {300, 4, 250, 24};
        key.data = AccessKey;
        builder.Add(page, key);
        // The copy keeps the first code's settings; only its box and data change.
        BarCode contingencyData = key;
        contingencyData.box = {300, 800, 250, 20};
        contingencyData.data = AccessKey.substr(0, 36);
        builder.Add(page, contingencyData);
    }
    return builder.Finish();
}

// Layout's share: measuring and placing the texts of one note's page.
void BuildPage(benchmark::State& state) {
    auto measurer = TextMeasurer::Create();
    // One untimed page first, as note 0, so that the timed loop starts with a measurer that has
    // already been used once.
    DanfePage(measurer, 0, 1);
    int note = 1;
    for (auto _ : state) {
        // Each iteration uses the next note, so its values are texts not measured before.
        benchmark::DoNotOptimize(DanfePage(measurer, note++, 1));
    }
}
BENCHMARK(BuildPage)->Unit(benchmark::kMicrosecond);

// Drawing and finishing the PDF of a page already laid out.
void WritePdf(benchmark::State& state) {
    auto measurer = TextMeasurer::Create();
    // The page count comes from the Arg values, 1 or 3. The document is built once, so only the
    // PDF writing is timed.
    auto document = DanfePage(measurer, 1, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PdfDevice::WriteToBytes(*document));
    }
}
BENCHMARK(WritePdf)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A new note each time: its values measured, then the whole page written as PDF.
void BuildAndWritePdf(benchmark::State& state) {
    auto measurer = TextMeasurer::Create();
    // An untimed build and write first, so the loop starts after one complete pass.
    PdfDevice::WriteToBytes(*DanfePage(measurer, 0, 1));
    int note = 1;
    for (auto _ : state) {
        auto document = DanfePage(measurer, note++, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(PdfDevice::WriteToBytes(*document));
    }
}
BENCHMARK(BuildAndWritePdf)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The preview's cost of one page at screen resolution.
void RasterPage(benchmark::State& state) {
    auto measurer = TextMeasurer::Create();
    auto document = DanfePage(measurer, 1, 1);
    // The device is built once outside the loop, and the loop renders page 0.
    RasterDevice device(96);
    for (auto _ : state) {
        benchmark::DoNotOptimize(device.RenderPage(*document, 0));
    }
}
BENCHMARK(RasterPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trevolan::report
