/*
 * Exports DANFEs through TvlxNFeDanfe with the .rtm templates and checks the result three ways:
 * the PDF's text per page, bar codes read back from a raster, and the laid-out report::Document
 * together with the "Dados" values it was built from. Export sets the parameters and installs
 * KeepingOutput, which keeps the rendered document and a snapshot of every note before the report
 * prints to PDF. Export then splits pdftotext's output into pages. ExpectShowsNote,
 * ExpectNothingOverlapsOrIsCut and ExpectItemRulesAndClosing each check one property and are
 * shared by the tests. Tests skip when the PDF or bar code tools are missing.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "danfe/nfe_danfe.h"
#include "danfe_test_support.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "platform/text.h"
#include "report/document/document.h"
#include "report/report.h"

// The DANFE templates exported through the DANFE object: the PDF's text (pdftotext), its pages
// (pdfinfo), its bar codes read back from a 300 dpi raster (zbarimg), and the laid-out document
// itself for rules, rotation, overlapping and clipped texts.
namespace trevolan::testing {
namespace {

// Passed as FraseContingencia; the record's phrase starts with it, so tests match it as a prefix.
const char* const ContingencyPhrase =
    "DANFE em Contingência - impresso em decorrência de problemas técnicos";
// Passed as FraseHomologacao and looked for on notes from the test environment.
const char* const HomologationPhrase = "SEM VALOR FISCAL";

std::string TemplatePath(const std::string& version, const std::string& layout) {
    // For example ("vm40", "Retrato") gives <source>data/Templates/vm40/Danfe/Retrato.rtm.
    return SourceFolder() + "data/Templates/" + version + "/Danfe/" + layout + ".rtm";
}

// Runs of blanks become one blank, so texts read the same wherever pdftotext spaced them.
std::string CollapseBlanks(const std::string& text) {
    // Example: "a \t b \n" becomes "a b\n". A blank is written only after a non-blank character,
    // blanks at the start of a line are dropped, and a blank before a line break is removed.
    std::string out;
    for (char character : text) {
        if (character == ' ' || character == '\t') {
            if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
            continue;
        }
        if (character == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
        out += character;
    }
    return out;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search restarts one character after each hit, so overlapping occurrences count: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The digits of value put into pattern's "0" places; the value unchanged when the counts differ.
std::string Masked(const std::string& value, const std::string& pattern) {
    // Example: ("12345678", "00.000-000") gives "12.345-678". An empty value against that pattern
    // has 0 digits for 8 places and comes back empty.
    if (static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '0')) !=
        value.size()) {
        return value;
    }
    std::string out;
    std::size_t next = 0;
    for (char character : pattern) out += character == '0' ? value[next++] : character;
    return out;
}

std::string Identifier(const std::string& value) {
    // 14 digits take the CNPJ mask and 11 the CPF mask, so "12345678909" becomes "123.456.789-09".
    // Any other length is returned as it is.
    if (value.size() == 14) return Masked(value, "00.000.000/0000-00");
    if (value.size() == 11) return Masked(value, "000.000.000-00");
    return value;
}

std::string Groups(const std::string& digits, const std::string& separator) {
    std::string out;
    // Splits the digits into fours from the left: ("12345678", " ") gives "1234 5678", and a
    // 44-digit key gives eleven groups.
    for (std::size_t at = 0; at < digits.size(); at += 4) {
        if (at > 0) out += separator;
        out += digits.substr(at, 4);
    }
    return out;
}

// The labels every DANFE shows, whatever its data.
const std::vector<std::string>& Labels() {
    // Built once; ExpectShowsNote requires each label to appear in the page text.
    static const std::vector<std::string> labels = {
        "DATA DE RECEBIMENTO", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "NF-e", "DANFE",
        "DOCUMENTO AUXILIAR", "DA NOTA FISCAL", "ELETRÔNICA", "0 - Entrada", "1 - Saída",
        "FOLHA:", "CHAVE DE ACESSO", "Consulta de autenticidade no portal nacional da NF-e",
        "www.nfe.fazenda.gov.br/portal", "ou no site da Sefaz Autorizadora", "DADOS DA NF-e",
        "PROTOCOLO DE AUTORIZAÇÃO DE USO", "NATUREZA DA OPERAÇÃO", "INSCRIÇÃO ESTADUAL",
        "INSCRIÇÃO ESTADUAL SUB. TRIBUTARIA", "CNPJ", "DESTINATÁRIO/REMETENTE",
        "NOME/RAZÃO SOCIAL", "CNPJ/CPF", "DATA DA EMISSÃO", "ENDEREÇO", "BAIRRO/DISTRITO", "CEP",
        "DATA DE SAÍDA/ENTRADA", "MUNICÍPIO", "FONE/FAX", "UF", "HORA DE SAÍDA",
        "FATURA/DUPLICATA", "CÁLCULO DO IMPOSTO",
        "BASE DE CÁLCULO DE ICMS", "VALOR DO ICMS", "BASE DE CÁLCULO ICMS ST",
        "VALOR DO ICMS SUBSTITUIÇÃO", "VALOR TOTAL DOS PRODUTOS", "VALOR DO FRETE",
        "VALOR DO SEGURO", "DESCONTO", "OUTRAS DESPESAS ACESSÓRIAS", "VALOR DO IPI",
        "VALOR TOTAL DA NOTA", "TRANSPORTADOR/VOLUMES TRANSPORTADOS", "RAZÃO SOCIAL",
        "FRETE POR CONTA", "CÓDIGO ANTT", "PLACA DO VEÍCULO", "QUANTIDADE", "ESPÉCIE", "MARCA",
        "NUMERAÇÃO", "PESO BRUTO", "PESO LIQUIDO", "DADOS DO PRODUTO/SERVIÇO", "COD.", "PROD.",
        "DESCRIÇÃO DO PRODUTO/SERVIÇO", "NCM", "SH", "CST", "CFOP", "UNID.", "QUANT.",
        "VALOR UNITARIO", "VALOR TOTAL", "B.CALC. ICMS", "VALOR ICMS", "VALOR IPI", "ALIQUOTAS",
        "ICMS", "IPI", "CÁLCULO DO ISSQN", "INSCRIÇÃO MUNICIPAL", "VALOR TOTAL DOS SERVIÇOS",
        "BASE DE CALCULO DO ISSQN", "VALOR DO ISSQN", "DADOS ADICIONAIS",
        "INFORMAÇÕES COMPLEMENTARES", "RESERVADO AO FISCO"};
    return labels;
}

// What one "Dados" record held while its DANFE was laid out.
using NoteValues = std::map<std::string, std::string, std::less<>>;

// Fields KeepingOutput copies from each "Dados" record. ExpectedValues and the tests read them
// with at(), which throws for a field missing from this list.
const char* const RecordedFields[] = {
    "nNF", "Serie", "CodBarra", "CodBarraDadosNFe", "nProt", "dhRecbto", "EmitCNPJ", "EmitCep",
    "DestCNPJ", "DestCep", "TraCNPJ", "DtEmissao", "ValorTotNota", "ValorTotProd", "EmitNome",
    "DestNome", "NatOper", "FraseContingencia", "ObsContribuinte", "ContinuaObsContribuinte"};

// Stands in for the engine's devices: keeps the laid-out document and the data it was laid out
// from, then sends the report to its own device (the PDF file of the export).
class KeepingOutput : public TvlxPrintRB::ReportOutput {
public:
    // Render runs before anything else, so the document kept is the one laid out. Notes are
    // cleared, so each Print holds only its own report's records.
    void Print(report::Report& report) override {
        document = report.Render();
        warnings = report.Warnings();
        notes.clear();
        if (Dataset* dados = report.Pipelines().Find("Dados")) {
            for (dados->First(); !dados->Eof(); dados->Next()) {
                NoteValues values;
                for (const char* field : RecordedFields) values[field] = dados->FieldValue(field);
                notes.push_back(std::move(values));
            }
            // Rewinds after the walk, so report.Print starts at the first note instead of past the
            // last.
            dados->First();
        }
        report.Print();
    }
    void ShowDesigner(report::Report&) override {}

    // Filled by Print and copied into ExportedDanfe by Export.
    std::shared_ptr<const report::Document> document;
    std::vector<std::string> warnings;
    std::vector<NoteValues> notes;
};

// What one export leaves for the checks: the document, the note snapshots, the PDF path and the
// text of each page.
struct ExportedDanfe {
    std::shared_ptr<const report::Document> document;
    std::vector<NoteValues> notes;
    std::string pdf;
    // pdftotext -layout per page, blanks collapsed.
    std::vector<std::string> pages;

    // Pages joined by line breaks, for searches that need not know which page holds a text.
    std::string AllText() const {
        std::string text;
        for (const std::string& page : pages) text += page + "\n";
        return text;
    }
};

enum class Version { V30, V40 };

const char* VersionFolder(Version version) { return version == Version::V30 ? "vm30" : "vm40"; }

class DanfeLayoutTest : public ::testing::Test {
protected:
    // logFolder_ is declared before programFolder_, so it is built first and its Path already
    // exists when the override takes it.
    DanfeLayoutTest() : programFolder_(logFolder_.Path()) {}

    void SetUp() override {
        // GTEST_SKIP in SetUp ends the test before its body runs.
        if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }

    // Exports the note through the DANFE object with the given template into <name>.pdf.
    ExportedDanfe Export(const std::string& xml, Version version, const std::string& layout,
                         const std::string& name, const std::string& extraParameters = "") {
        // Both the output and the DANFE object are local, so the output stays alive for the whole
        // export and can be read after Exportar returns.
        KeepingOutput output;
        TvlxNFeDanfe danfe;
        danfe.SetOutput(output);
        ExportedDanfe exported;
        exported.pdf = OutputFolder() + name + ".pdf";
        // One key=value per line, joined by CRLF. extraParameters go after ImprimirVolume=0, for
        // example "LogotipoEmitente=<png>" in the logo test.
        danfe.SetParams(std::string("VersaoManual=") + (version == Version::V30 ? "3.0" : "4.0") +
                        "\r\nArquivoRtm=" + TemplatePath(VersionFolder(version), layout) +
                        "\r\nSalvarComo=" + exported.pdf + "\r\nFraseContingencia=" +
                        ContingencyPhrase + "\r\nFraseHomologacao=" + HomologationPhrase +
                        "\r\nImprimirVolume=0\r\n" + extraParameters);
        danfe.SetXML(xml);
        danfe.Exportar();
        // gtest evaluates the streamed message only when the check fails, so front() is read only
        // when there is a warning.
        EXPECT_TRUE(output.warnings.empty()) << layout << ": " << output.warnings.front();
        exported.document = output.document;
        exported.notes = output.notes;
        std::string text = PdfText(exported.pdf, PdfTextLayout::Physical);
        std::size_t start = 0;
        // pdftotext ends each page with a form feed. The text between two feeds is one page, and
        // anything after the last feed is not kept.
        for (std::size_t feed = text.find('\f'); feed != std::string::npos;
             feed = text.find('\f', start)) {
            exported.pages.push_back(CollapseBlanks(text.substr(start, feed - start)));
            start = feed + 1;
        }
        return exported;
    }

    // The bar codes zbarimg reads on a page rendered at 300 dpi, in its order.
    std::vector<std::string> BarCodes(const ExportedDanfe& exported, int page) {
        // Every call rasterises into the same file name, overwriting the previous page.
        std::string prefix = output_.Path() + "raster";
        // The bar codes live in the page header: the top 90 mm are enough.
        EXPECT_TRUE(RunProgram({"pdftoppm", "-r", "300", "-gray", "-png", "-H", "1063", "-W",
                                "3508", "-f", std::to_string(page), "-l", std::to_string(page),
                                "-singlefile", exported.pdf, prefix})
                        .has_value())
            << "pdftoppm cannot rasterise page " << page << " of " << exported.pdf;
        // -Sdisable turns every symbology off and the next option turns Code 128 back on, so only
        // Code 128 symbols are reported. A failed run yields no codes. At 300 dpi, -H 1063 px is
        // the 90 mm strip and -W 3508 px is 297 mm.
        return NonEmptyLines(RunProgram({"zbarimg", "--raw", "-q", "-Sdisable",
                                         "-Scode128.enable", prefix + ".png"})
                                 .value_or(""));
    }

    void ExpectSampleInBothLayouts(const std::string& xml, const std::string& name);

    // Renders are kept in the folder TREVOLAN_DANFE_RENDER_FOLDER names, for a human look.
    std::string OutputFolder() const {
        // An unset or empty variable leaves the PDFs in the temporary folder.
        const char* folder = std::getenv("TREVOLAN_DANFE_RENDER_FOLDER");
        return folder != nullptr && *folder != '\0' ? std::string(folder) + "/" : output_.Path();
    }

    // Protected so tests can place their own files there, such as the logo.
    TemporaryFolder output_;

private:
    TemporaryFolder logFolder_;
    ProgramFolderOverride programFolder_;
};

// ---------------------------------------------------------------------------------------------
// Checks on the laid-out document.

struct TextBox {
    // The ink box from InkBox, kept beside its run for failure messages.
    report::PageBox box;
    const report::TextRun* run;
};

// Where the run's lines land on the page, inside its box.
report::PageBox InkBox(const report::TextRun& run, const report::TextMetrics& metrics) {
    // Works in the run's own axes: u along the lines and v across them, where a run turned 90 or
    // 270 degrees swaps its box's width and height. It takes the extent of all non-empty lines
    // after alignment, clamped to the box, then maps that extent back to page coordinates for the
    // rotation.
    bool turned =
        run.rotation == report::TextRotation::Ccw90 || run.rotation == report::TextRotation::Ccw270;
    double length = turned ? run.box.height : run.box.width;
    double depth = turned ? run.box.width : run.box.height;
    double u0 = length, u1 = 0, v0 = depth, v1 = 0;
    for (const report::TextLine& line : metrics.lines) {
        if (line.width <= 0) continue;
        double offset = run.style.alignment == report::HorizontalAlignment::Left ? 0
                        : run.style.alignment == report::HorizontalAlignment::Centre
                            ? (length - line.width) / 2
                            : length - line.width;
        // An offset below 0 or a line end past the length means a line wider than the box.
        // Clamping keeps the ink box inside the run's box.
        u0 = std::min(u0, std::max(0.0, offset));
        u1 = std::max(u1, std::min(length, offset + line.width));
        v0 = std::min(v0, line.top);
        v1 = std::max(v1, std::min(depth, line.top + line.height));
    }
    const report::PageBox& box = run.box;
    switch (run.rotation) {
        case report::TextRotation::Ccw90:
            // Turned 90 degrees counter-clockwise, lines read upward, so u is measured up from the
            // box's bottom and v from its left edge.
            return {box.x + v0, box.Bottom() - u1, v1 - v0, u1 - u0};
        case report::TextRotation::Ccw270:
            // Turned 270 degrees, lines read downward from the top, and v is measured in from the
            // right edge.
            return {box.Right() - v1, box.y + u0, v1 - v0, u1 - u0};
        case report::TextRotation::Ccw180:
            // Upside down, both axes run from the bottom right corner.
            return {box.Right() - u1, box.Bottom() - v1, u1 - u0, v1 - v0};
        default:
            return {box.x + u0, box.y + v0, u1 - u0, v1 - v0};
    }
}

// No text is cut by its box and no two texts cover each other. The grey test-environment phrase
// is left out: it lies behind the items on purpose.
void ExpectNothingOverlapsOrIsCut(const report::Document& document, const std::string& what) {
    // Differences of up to 0.3 points count neither as overflow nor as overlap.
    constexpr double Tolerance = 0.3;
    for (std::size_t pageIndex = 0; pageIndex < document.PageCount(); ++pageIndex) {
        std::vector<TextBox> texts;
        for (const report::DisplayItem& item : document.Pages()[pageIndex].items) {
            const auto* run = std::get_if<report::TextRun>(&item);
            // Only black, non-blank runs are checked, which leaves out the grey phrase.
            if (run == nullptr || run->colour != report::Black || Trim(run->text).empty()) continue;
            // A memo's closing line break leaves an empty last line that draws nothing.
            std::string text = run->text;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            // Measured with the run's own line length, so a wrapped text is as tall as all its
            // lines.
            report::TextMetrics metrics =
                document.Measurer().Measure(text, run->style, run->LineLengthPoints());
            bool turned = run->rotation == report::TextRotation::Ccw90 ||
                          run->rotation == report::TextRotation::Ccw270;
            double depth = turned ? run->box.width : run->box.height;
            EXPECT_LE(metrics.width, run->LineLengthPoints() + Tolerance)
                << what << ", page " << pageIndex + 1 << ": too wide for its box: " << run->text;
            EXPECT_LE(metrics.height, depth + Tolerance)
                << what << ", page " << pageIndex + 1 << ": too tall for its box: " << run->text;
            // Every run on a page is then compared with every other, so the cost grows with the
            // square of the run count.
            texts.push_back({InkBox(*run, metrics), run});
        }
        for (std::size_t first = 0; first < texts.size(); ++first) {
            for (std::size_t second = first + 1; second < texts.size(); ++second) {
                const report::PageBox& a = texts[first].box;
                const report::PageBox& b = texts[second].box;
                // An overlap needs more than the tolerance on both axes; boxes that merely touch
                // pass.
                bool overlap = a.x + Tolerance < b.Right() && b.x + Tolerance < a.Right() &&
                               a.y + Tolerance < b.Bottom() && b.y + Tolerance < a.Bottom();
                EXPECT_FALSE(overlap) << what << ", page " << pageIndex + 1 << ": \""
                                      << texts[first].run->text << "\" covers \""
                                      << texts[second].run->text << "\"";
            }
        }
    }
}

// The first run whose text equals the text exactly, or nullptr when none does.
const report::TextRun* FindRun(const report::Page& page, const std::string& text) {
    for (const report::DisplayItem& item : page.items) {
        const auto* run = std::get_if<report::TextRun>(&item);
        if (run != nullptr && run->text == text) return run;
    }
    return nullptr;
}

// Pointers into the page's items, valid while the document lives.
std::vector<const report::Line*> Lines(const report::Page& page) {
    std::vector<const report::Line*> lines;
    for (const report::DisplayItem& item : page.items) {
        if (const auto* line = std::get_if<report::Line>(&item)) lines.push_back(line);
    }
    return lines;
}

// The item table's frame and vertical rules run beside every text of the items on every page,
// and the closing rule under the last item comes once, on the last page.
void ExpectItemRulesAndClosing(const report::Document& document, const std::string& what) {
    // For each page: the frame is a rectangle enclosing the item table's title, and the item area
    // ends at the nearer of the closing rule and the "CÁLCULO DO ISSQN" title. Each black text
    // inside that area must have vertical rules at both frame edges spanning its ink.
    int closingRules = 0;
    for (std::size_t pageIndex = 0; pageIndex < document.PageCount(); ++pageIndex) {
        const report::Page& page = document.Pages()[pageIndex];
        std::string where = what + ", page " + std::to_string(pageIndex + 1);
        const report::TextRun* title = FindRun(page, "DESCRIÇÃO DO PRODUTO/SERVIÇO");
        ASSERT_NE(title, nullptr) << where;
        const report::Rectangle* frame = nullptr;
        for (const report::DisplayItem& item : page.items) {
            const auto* rectangle = std::get_if<report::Rectangle>(&item);
            // When several rectangles enclose the title, the last one in drawing order is taken.
            if (rectangle != nullptr && rectangle->box.x <= title->box.x &&
                rectangle->box.Right() >= title->box.Right() && rectangle->box.y <= title->box.y &&
                rectangle->box.Bottom() >= title->box.Bottom()) {
                frame = rectangle;
            }
        }
        ASSERT_NE(frame, nullptr) << where;
        const double left = frame->box.x;
        const double right = frame->box.Right();
        double bottom = document.Size().height;
        for (const report::Line* line : Lines(page)) {
            // A closing rule is a solid horizontal line running from the frame's left edge to its
            // right edge, each end within half a point.
            bool horizontal = std::abs(line->from.y - line->to.y) < 0.01;
            if (horizontal && line->style == report::LineStyle::Solid &&
                std::abs(line->from.x - left) < 0.5 && std::abs(line->to.x - right) < 0.5) {
                ++closingRules;
                // Such a rule on any page but the last fails here, and over the whole document
                // exactly one must be found.
                EXPECT_EQ(pageIndex + 1, document.PageCount()) << where << ": a closing rule";
                bottom = std::min(bottom, line->from.y);
            }
        }
        const report::TextRun* footer = FindRun(page, "CÁLCULO DO ISSQN");
        ASSERT_NE(footer, nullptr) << where;
        bottom = std::min(bottom, footer->box.y);
        // True when some line at x, within half a point, reaches from the ink's top to its bottom,
        // also with half a point of slack.
        auto ruled = [&](double x, const report::PageBox& ink) {
            for (const report::Line* line : Lines(page)) {
                if (std::abs(line->from.x - x) < 0.5 && std::abs(line->to.x - x) < 0.5 &&
                    std::min(line->from.y, line->to.y) <= ink.y + 0.5 &&
                    std::max(line->from.y, line->to.y) >= ink.Bottom() - 0.5) {
                    return true;
                }
            }
            return false;
        };
        int texts = 0;
        for (const report::DisplayItem& item : page.items) {
            const auto* run = std::get_if<report::TextRun>(&item);
            // A run's top decides whether it lies in the item area. Runs reaching outside the
            // frame's width are not item texts.
            if (run == nullptr || run->colour != report::Black || run->box.y < frame->box.Bottom() ||
                run->box.y >= bottom || run->box.x < left || run->box.Right() > right) {
                continue;
            }
            ++texts;
            report::PageBox ink = InkBox(
                *run, document.Measurer().Measure(run->text, run->style, run->LineLengthPoints()));
            EXPECT_TRUE(ruled(left, ink) && ruled(right, ink)) << where << ": " << run->text;
        }
        // Each page must hold at least one item text, so a page with an empty table fails.
        EXPECT_GT(texts, 0) << where;
    }
    EXPECT_EQ(closingRules, 1) << what;
}


// The formatted values of the note that its DANFE must show.
std::vector<std::string> ExpectedValues(const NoteValues& note) {
    // The key, identifiers and CEP are put in the forms the templates print. The issuer's CEP and
    // the protocol line are added only when the note has them.
    std::vector<std::string> values = {
        "Nº " + Masked(note.at("nNF"), "000.000.000"), "SÉRIE : " + note.at("Serie"),
        Groups(note.at("CodBarra"), " "), Identifier(note.at("EmitCNPJ")),
        Identifier(note.at("DestCNPJ")), Identifier(note.at("TraCNPJ")),
        Masked(note.at("DestCep"), "00.000-000"), note.at("DtEmissao"), note.at("ValorTotNota"),
        note.at("ValorTotProd")};
    if (!note.at("EmitCep").empty()) values.push_back("CEP: " + Masked(note.at("EmitCep"), "00.000-000"));
    if (!note.at("nProt").empty()) values.push_back(note.at("nProt") + " - " + note.at("dhRecbto"));
    // Values that came out empty are dropped, since find would match an empty string anywhere.
    values.erase(std::remove(values.begin(), values.end(), ""), values.end());
    return values;
}

void ExpectShowsNote(const std::string& text, const NoteValues& note, const std::string& what) {
    for (const std::string& label : Labels()) {
        EXPECT_NE(text.find(label), std::string::npos) << what << " lacks the label " << label;
    }
    for (const std::string& value : ExpectedValues(note)) {
        // Each value goes through CollapseBlanks like the page text, so runs of blanks in a value
        // still match.
        EXPECT_NE(text.find(CollapseBlanks(value)), std::string::npos)
            << what << " lacks the value " << value;
    }
}

// ---------------------------------------------------------------------------------------------

TEST_F(DanfeLayoutTest, FixtureNoteInEveryTemplate) {
    const std::string note = DanfeFixture("authorised_note.xml");
    // The authorised fixture in 2 versions × 4 templates, eight exports in all.
    for (Version version : {Version::V30, Version::V40}) {
        for (const char* layout :
             {"Retrato", "Paisagem", "RetratoMedicamento", "PaisagemMedicamento"}) {
            std::string what = std::string(VersionFolder(version)) + "/" + layout;
            ExportedDanfe danfe = Export(note, version, layout,
                                         std::string("fixture-") + VersionFolder(version) + "-" +
                                             layout);
            ASSERT_EQ(danfe.notes.size(), 1u) << what;
            // The fixture fits on one sheet in every template.
            EXPECT_EQ(PdfPageCount(danfe.pdf), 1) << what;
            ASSERT_EQ(danfe.pages.size(), 1u) << what;
            ExpectShowsNote(danfe.pages[0], danfe.notes[0], what);
            EXPECT_NE(danfe.pages[0].find("FOLHA: 1/1"), std::string::npos) << what;
            // The bill with its column titles.
            for (const char* text : {"Número", "Data Vcto.", "Valor", "123-1", "05/12/2011"}) {
                EXPECT_NE(danfe.pages[0].find(text), std::string::npos) << what << ": " << text;
            }
            // Only the 4.0 reader words the freight mode; the 3.0 one gives its digit.
            if (version == Version::V40) {
                EXPECT_NE(danfe.pages[0].find("0-Emitente"), std::string::npos) << what;
            } else {
                // The 3.0 digit must be a run of its own, because a lone "0" would match almost
                // anywhere in the text.
                EXPECT_NE(FindRun(danfe.document->Pages()[0], "0"), nullptr) << what;
            }
            ExpectNothingOverlapsOrIsCut(*danfe.document, what);
            // The access key prints in eleven groups of four digits with two blanks between.
            EXPECT_NE(FindRun(danfe.document->Pages()[0], Groups(danfe.notes[0].at("CodBarra"), "  ")),
                      nullptr)
                << what;
        }
    }
}


TEST_F(DanfeLayoutTest, AccessKeyBarCodeReadsBackInBothLayouts) {
    // This check also covers pdftoppm, which BarCodes uses.
    if (!BarCodeToolsInstalled()) GTEST_SKIP() << "zbar-tools or poppler-utils is not installed";
    for (const char* layout : {"Retrato", "Paisagem"}) {
        ExportedDanfe danfe =
            Export(DanfeFixture("authorised_note.xml"), Version::V40, layout, layout);
        ASSERT_EQ(danfe.notes.size(), 1u);
        // Page 1 of an authorised note holds exactly one bar code, the access key.
        EXPECT_EQ(BarCodes(danfe, 1), std::vector<std::string>{danfe.notes[0].at("CodBarra")})
            << layout;
    }
}

TEST_F(DanfeLayoutTest, LogoFillsItsBox) {
    std::string logo = output_.Path() + "logo.png";
    // A 270 × 177 pixel image, written as PNG to be passed as LogotipoEmitente.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 270, 177);
    ASSERT_EQ(cairo_surface_write_to_png(surface, logo.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    for (const char* layout : {"Retrato", "Paisagem"}) {
        ExportedDanfe danfe = Export(DanfeFixture("authorised_note.xml"), Version::V40, layout,
                                     std::string("logo-") + layout, "LogotipoEmitente=" + logo);
        std::vector<const report::Image*> images;
        for (const report::DisplayItem& item : danfe.document->Pages()[0].items) {
            if (const auto* image = std::get_if<report::Image>(&item)) images.push_back(image);
        }
        ASSERT_EQ(images.size(), 1u) << layout;
        // Stretch scaling means the image fills the template's 27 × 17.7 mm box exactly.
        EXPECT_NEAR(images[0]->box.width, 27 * report::PointsPerMillimetre, 0.01) << layout;
        EXPECT_NEAR(images[0]->box.height, 17.7 * report::PointsPerMillimetre, 0.01) << layout;
        EXPECT_EQ(images[0]->scaling, report::ImageScaling::Stretch) << layout;
        // Under the issuer's name, left of the address lines.
        const report::TextRun* name = FindRun(danfe.document->Pages()[0], "Calçados São João & Filhos Ltda");
        ASSERT_NE(name, nullptr) << layout;
        // The image's top lies below the name's bottom, with one point of slack.
        EXPECT_GT(images[0]->box.y, name->box.y + name->box.height - 1) << layout;
    }
}

Version VersionOf(const std::string& xml) {
    // Anything without versao="4.00" is exported as 3.0.
    return xml.find("versao=\"4.00\"") != std::string::npos ? Version::V40 : Version::V30;
}

// A sample invoice (one note) exported in both layouts through the reader of its version: its
// labels and values, its pages and sheet numbers, its bar code, nothing covered or cut.
void DanfeLayoutTest::ExpectSampleInBothLayouts(const std::string& xml, const std::string& name) {
    for (const char* layout : {"Retrato", "Paisagem"}) {
        std::string what = name + " " + layout;
        ExportedDanfe danfe = Export(xml, VersionOf(xml), layout, name + "-" + layout);
        ASSERT_EQ(danfe.notes.size(), 1u) << what;
        // The document's page count is the reference for the PDF's page count and for the "FOLHA:
        // n/N" sheet numbers below.
        const int pages = static_cast<int>(danfe.document->PageCount());
        EXPECT_EQ(PdfPageCount(danfe.pdf), pages) << what;
        ASSERT_EQ(static_cast<int>(danfe.pages.size()), pages) << what;
        ExpectShowsNote(danfe.pages[0], danfe.notes[0], what);
        for (int page = 1; page <= pages; ++page) {
            EXPECT_NE(danfe.pages[page - 1].find("FOLHA: " + std::to_string(page) + "/" +
                                                 std::to_string(pages)),
                      std::string::npos)
                << what << ", page " << page;
        }
        // tpAmb 2 marks the test environment, where the homologation phrase must show.
        if (xml.find("<tpAmb>2</tpAmb>") != std::string::npos) {
            EXPECT_NE(danfe.pages[0].find(HomologationPhrase), std::string::npos) << what;
        }
        ExpectNothingOverlapsOrIsCut(*danfe.document, what);
        // Bar codes are checked only when the tools are installed; every other check runs
        // regardless.
        if (BarCodeToolsInstalled()) {
            EXPECT_EQ(BarCodes(danfe, 1), std::vector<std::string>{danfe.notes[0].at("CodBarra")})
                << what;
        }
    }
}

// The sample invoice shipped in data/ (the fixture note while there is none);
// scripts/render-danfe-png.sh turns page 1 of each layout into a picture for a human look.
TEST_F(DanfeLayoutTest, BundledSampleInBothLayouts) {
    // Reads the sample from data/Exemplos in the source tree.
    ExpectSampleInBothLayouts(ReadFile(SourceFolder() + "data/Exemplos/nfe-exemplo.xml"), "sample");
}

// Every outside sample.
TEST_F(DanfeLayoutTest, SharedSamplesInBothLayouts) {
    const std::string folder = SharedSamplesFolder();
    // An empty path from SharedSamplesFolder means the samples are absent.
    if (folder.empty()) GTEST_SKIP() << "the shared sample invoices are absent";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".xml") files.push_back(entry.path());
    }
    // Sorted so the samples run in the same order everywhere.
    std::sort(files.begin(), files.end());
    // A folder that exists but holds no XML fails instead of passing with nothing checked.
    ASSERT_FALSE(files.empty());
    for (const std::filesystem::path& file : files) {
        ExpectSampleInBothLayouts(ReadFile(file.string()), file.stem().string());
    }
}

// A note of sixty items with product notes under each and additional information longer than
// its box.
std::string ManyItemsNote(const std::string& nNF, int items, const std::string& marker) {
    // Production environment (tpAmb 1), so no grey phrase lies behind the items.
    NFeFixtureOptions options;
    options.itemCount = items;
    options.tpAmb = "1";
    options.nNF = nNF;
    options.withDeclaration = false;
    std::string xml = MakeSignedNFe(options).xml;
    // Each item gets the same product note, by rewriting every item's closing tags.
    xml = ReplaceAll(xml, "</imposto></det>",
                     "</imposto><infAdProd>Produto conferido na expedicao, embalagem reforcada, "
                     "validade de doze meses a partir da fabricacao; manter em local seco e "
                     "arejado, longe da luz do sol.</infAdProd></det>");
    std::string information;
    // Forty numbered sentences, each starting with marker, replace the fixture's placeholder text.
    for (int line = 1; line <= 40; ++line) {
        information += marker + " observacao " + std::to_string(line) + " do pedido de compra. ";
    }
    return ReplaceAll(xml, "Documento emitido para testes automatizados.", information);
}

TEST_F(DanfeLayoutTest, ManyItemsRunOverSeveralPages) {
    const int itemCount = 60;
    for (const char* layout : {"Retrato", "Paisagem"}) {
        ExportedDanfe danfe = Export(ManyItemsNote("4321", itemCount, "Nota"), Version::V40,
                                     layout, std::string("many-") + layout);
        const report::Document& document = *danfe.document;
        const int pages = static_cast<int>(document.PageCount());
        // Sixty items with their notes need at least three pages in either layout.
        ASSERT_GE(pages, 3) << layout;
        EXPECT_EQ(PdfPageCount(danfe.pdf), pages) << layout;
        ASSERT_EQ(static_cast<int>(danfe.pages.size()), pages) << layout;
        const std::string key = Groups(danfe.notes[0].at("CodBarra"), " ");
        for (int page = 1; page <= pages; ++page) {
            const std::string& text = danfe.pages[page - 1];
            std::string what = std::string(layout) + ", page " + std::to_string(page);
            // Every page repeats the header, key, sheet number, item table, ISSQN and additional
            // information blocks, and the box's first sentence.
            const std::vector<std::string> parts = {
                "DANFE", "Nº 000.004.321", key, "CHAVE DE ACESSO",
                "FOLHA: " + std::to_string(page) + "/" + std::to_string(pages),
                "DADOS DO PRODUTO/SERVIÇO", "DESCRIÇÃO DO PRODUTO/SERVIÇO", "VALOR UNITARIO",
                "CÁLCULO DO ISSQN", "DADOS ADICIONAIS", "RESERVADO AO FISCO",
                "Nota observacao 1 do"};
            for (const std::string& part : parts) {
                EXPECT_NE(text.find(part), std::string::npos) << what << " lacks " << part;
            }
            // The recipient and tax blocks are printed once, on page 1 only.
            EXPECT_EQ(Occurrences(text, "DESTINATÁRIO/REMETENTE"), page == 1 ? 1u : 0u) << what;
            EXPECT_EQ(Occurrences(text, "CÁLCULO DO IMPOSTO"), page == 1 ? 1u : 0u) << what;
        }
        // Every item once, in order.
        std::vector<std::string> codes;
        for (const report::Page& page : document.Pages()) {
            for (const report::DisplayItem& item : page.items) {
                const auto* run = std::get_if<report::TextRun>(&item);
                // Product codes are the runs starting with "PRD", collected in page order and then
                // drawing order.
                if (run != nullptr && run->text.rfind("PRD", 0) == 0) codes.push_back(run->text);
            }
        }
        ASSERT_EQ(codes.size(), static_cast<std::size_t>(itemCount)) << layout;
        for (int item = 1; item <= itemCount; ++item) {
            char code[8];
            // "PRD%04d" gives PRD0001 to PRD0060; eight bytes hold the seven characters and the
            // terminator.
            std::snprintf(code, sizeof code, "PRD%04d", item);
            EXPECT_EQ(codes[static_cast<std::size_t>(item - 1)], code) << layout;
        }
        ExpectItemRulesAndClosing(document, layout);
        // What did not fit in the box follows the last item, with its heading.
        const report::Page& last = document.Pages().back();
        const report::TextRun* continuation = nullptr;
        for (const report::DisplayItem& item : last.items) {
            const auto* run = std::get_if<report::TextRun>(&item);
            // The continuation is one run starting with its heading, on the last page.
            if (run != nullptr &&
                run->text.rfind("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES", 0) == 0) {
                continuation = run;
            }
        }
        ASSERT_NE(continuation, nullptr) << layout;
        EXPECT_NE(continuation->text.find("Nota observacao 40 do pedido"), std::string::npos)
            << layout;
        // The continuation prints at 6 points.
        EXPECT_EQ(continuation->style.font.sizePoints, 6) << layout;
        // The heading appears once across all pages.
        EXPECT_EQ(Occurrences(danfe.AllText(), "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES"), 1u)
            << layout;
        ExpectNothingOverlapsOrIsCut(document, std::string("many items ") + layout);
    }
}

// The numbers of the phrases "Frase 000042 ok." in the text, in order.
std::vector<int> PhraseNumbers(const std::string& text) {
    std::vector<int> numbers;
    // Example: "Frase 000042 ok." gives 42. The ten characters after "Frase " must be six digits
    // followed by " ok.", so a phrase cut at a line end adds nothing.
    for (std::size_t at = text.find("Frase "); at != std::string::npos;
         at = text.find("Frase ", at + 1)) {
        const std::string phrase = text.substr(at + 6, 10);
        if (phrase.size() == 10 && phrase.substr(6) == " ok." &&
            phrase.find_first_not_of("0123456789") == 6) {
            numbers.push_back(std::stoi(phrase.substr(0, 6)));
        }
    }
    return numbers;
}

// Additional information of one line longer than pango lays out in one piece (from about
// 750 KB of these phrases the line is wider than pango's coordinates reach): every phrase
// continues on the pages after the box, in order, and pdftotext finds nearly all of them (a
// phrase cut at a line's end is not found whole).
TEST_F(DanfeLayoutTest, AVeryLongAdditionalInformationReachesThePagesWhole) {
    NFeFixtureOptions options;
    options.tpAmb = "1";
    options.withDeclaration = false;
    std::string information;
    int phrases = 0;
    // Each phrase is 17 characters long. The loop stops at 48,189 phrases, numbered 0 to 48,188,
    // once the text reaches 819,200 bytes.
    while (information.size() < 800 * 1024) {
        char phrase[24];
        // 24 bytes hold the 17 characters and the terminator.
        std::snprintf(phrase, sizeof phrase, "Frase %06d ok. ", phrases++);
        information += phrase;
    }
    const std::string xml = ReplaceAll(MakeSignedNFe(options).xml,
                                       "Documento emitido para testes automatizados.", information);
    ExportedDanfe danfe = Export(xml, Version::V40, "Retrato", "long-information");
    const report::Document& document = *danfe.document;
    // This much text needs more than fifty pages.
    ASSERT_GT(document.PageCount(), 50u);
    EXPECT_EQ(PdfPageCount(danfe.pdf), static_cast<int>(document.PageCount()));
    // The continuation's pieces, page after page, joined; the box repeats on every page.
    const std::string& box = danfe.notes[0].at("ObsContribuinte");
    std::string continuation;
    for (const report::Page& page : document.Pages()) {
        for (const report::DisplayItem& item : page.items) {
            const auto* run = std::get_if<report::TextRun>(&item);
            // Runs equal to the box text are its copies repeated on every page. Every other run
            // containing "Frase" is a piece of the continuation.
            if (run != nullptr && run->text != box &&
                run->text.find("Frase") != std::string::npos) {
                continuation += run->text;
            }
        }
    }
    const std::vector<int> continued = PhraseNumbers(continuation);
    ASSERT_FALSE(continued.empty());
    // The box holds the first few phrases.
    EXPECT_LT(continued.front(), 40);
    // Consecutive numbers mean no phrase was dropped or repeated where pieces meet.
    for (std::size_t index = 1; index < continued.size(); ++index) {
        ASSERT_EQ(continued[index], continued[index - 1] + 1) << "a phrase is missing";
    }
    // The continuation must end with the last phrase written.
    EXPECT_EQ(continued.back(), phrases - 1);
    std::vector<bool> found(static_cast<std::size_t>(phrases));
    for (int number : PhraseNumbers(danfe.AllText())) {
        found[static_cast<std::size_t>(number)] = true;
    }
    // At least nine tenths of the phrases must come out of pdftotext whole, here 43,370 of 48,189.
    EXPECT_GE(std::count(found.begin(), found.end(), true), phrases * 9 / 10);
}

// Items whose description runs over three lines: an item that does not fit at the foot of a
// page moves whole to the next one, so its code always prints beside its last line.
TEST_F(DanfeLayoutTest, ThreeLineItemsAreNeverCutAtThePageFoot) {
    NFeFixtureOptions options;
    options.itemCount = 60;
    options.tpAmb = "1";
    options.withDeclaration = false;
    // The lazy first group leaves the whole trailing number to the second group. For example "Item
    // 7" becomes "Item 7|segunda linha da descricao|terceira linha 7".
    const std::string xml = std::regex_replace(
        MakeSignedNFe(options).xml, std::regex("<xProd>([^<]*?)(\\d+)</xProd>"),
        "<xProd>$1$2|segunda linha da descricao|terceira linha $2</xProd>");
    for (const char* layout : {"Retrato", "Paisagem"}) {
        ExportedDanfe danfe = Export(xml, Version::V40, layout,
                                     std::string("three-lines-") + layout, "LineDelimiter=|\r\n");
        const report::Document& document = *danfe.document;
        ASSERT_GE(document.PageCount(), 2u) << layout;
        std::map<int, std::size_t> codePage;
        std::map<int, std::size_t> lastLinePage;
        for (std::size_t page = 0; page < document.PageCount(); ++page) {
            for (const report::DisplayItem& item : document.Pages()[page].items) {
                const auto* run = std::get_if<report::TextRun>(&item);
                if (run == nullptr) continue;
                std::smatch match;
                // Maps each item number, with leading zeros dropped, to the page holding its code.
                if (std::regex_match(run->text, match, std::regex("PRD0*(\\d+)"))) {
                    codePage[std::stoi(match[1])] = page;
                }
                if (std::regex_search(run->text, match, std::regex("terceira linha (\\d+)"))) {
                    lastLinePage[std::stoi(match[1])] = page;
                    // The second and third lines must be in the same run, so no description is
                    // split across runs.
                    EXPECT_NE(run->text.find("segunda linha"), std::string::npos)
                        << layout << ": item " << match[1] << " is cut";
                }
            }
        }
        ASSERT_EQ(codePage.size(), 60u) << layout;
        ASSERT_EQ(lastLinePage.size(), 60u) << layout;
        for (const auto& [number, page] : codePage) {
            // An item's code and its last line must share a page.
            EXPECT_EQ(lastLinePage[number], page) << layout << ": item " << number;
        }
        ExpectItemRulesAndClosing(document, layout);
    }
}

// Numbers wider than their columns print whole on one line, in a smaller font where needed,
// inside their column: pdftotext finds each as one word within the cell.
TEST_F(DanfeLayoutTest, WideNumbersPrintOnOneLineInTheirColumn) {
    NFeFixtureOptions options;
    options.tpAmb = "1";
    options.withDeclaration = false;
    std::string xml = MakeSignedNFe(options).xml;
    // Every item's value elements are rewritten, so each row carries these wide numbers.
    xml = std::regex_replace(xml, std::regex("<qCom>[^<]*</qCom>"), "<qCom>123456.7890</qCom>");
    xml = std::regex_replace(xml, std::regex("<vUnCom>[^<]*</vUnCom>"),
                             "<vUnCom>1234.5678901234</vUnCom>");
    xml = std::regex_replace(xml, std::regex("<vProd>[^<]*</vProd>"), "<vProd>9876543.21</vProd>");
    xml = std::regex_replace(xml, std::regex("<pICMS>[^<]*</pICMS>"), "<pICMS>12.0000</pICMS>");
    // The same values as the DANFE prints them, with dots grouping thousands and a comma before
    // the decimals.
    const std::vector<std::string> numbers = {"123.456,7890", "1.234,5678901234",
                                              "9.876.543,21", "12,0000"};
    for (const char* layout : {"Retrato", "Paisagem", "RetratoMedicamento"}) {
        ExportedDanfe danfe = Export(xml, Version::V40, layout, std::string("wide-") + layout);
        const std::vector<PdfWord> words = PdfWords(danfe.pdf);
        const report::Page& page = danfe.document->Pages()[0];
        // The item rows' cell of a value (the totals may show the same text larger).
        auto cell = [&](const std::string& text) -> const report::TextRun* {
            for (const report::DisplayItem& item : page.items) {
                const auto* run = std::get_if<report::TextRun>(&item);
                // Item rows print at 6 points or less; larger copies of the same text belong to
                // the totals.
                if (run != nullptr && run->text == text && run->style.font.sizePoints <= 6) {
                    return run;
                }
            }
            return nullptr;
        };
        for (const std::string& number : numbers) {
            const report::TextRun* run = cell(number);
            ASSERT_NE(run, nullptr) << layout << ": " << number;
            EXPECT_EQ(run->style.wrap, report::WordWrap::Off) << layout << ": " << number;
            auto word = std::find_if(words.begin(), words.end(), [&](const PdfWord& candidate) {
                // The pdftotext word must lie on page 1 and within one run height of the run's top
                // to count as this cell's word.
                return candidate.page == 1 && candidate.text == number &&
                       std::abs(candidate.yMin - run->box.y) < run->box.height;
            });
            ASSERT_NE(word, words.end()) << layout << ": " << number << " is not one word";
            EXPECT_GE(word->xMin, run->box.x - 0.5) << layout << ": " << number;
            EXPECT_LE(word->xMax, run->box.Right() + 0.5) << layout << ": " << number;
        }
        // The long unit value shrinks; the others keep the rows' size where they fit.
        EXPECT_LT(cell("1.234,5678901234")->style.font.sizePoints, 6) << layout;
        // Shrunk, but to no less than 4 points.
        EXPECT_GE(cell("1.234,5678901234")->style.font.sizePoints, 4) << layout;
        EXPECT_EQ(cell("9.876.543,21")->style.font.sizePoints, 6) << layout;
        EXPECT_EQ(cell("12,0000")->style.font.sizePoints, 6) << layout;
        ExpectItemRulesAndClosing(*danfe.document, layout);
    }
}

// Two invoices of the same number in different series: each is its own DANFE.
TEST_F(DanfeLayoutTest, EachInvoiceStartsItsOwnPages) {
    NFeFixtureOptions second;
    second.nNF = "1234";
    second.serie = "2";
    second.tpAmb = "1";
    second.withDeclaration = false;
    const NFeFixture secondNote = MakeSignedNFe(second);
    // The 30-item note fills the pages before the last. The second note has the same number but
    // series 2, and must sit alone on the last page.
    std::string xml = ManyItemsNote("1234", 30, "Primeira") +
                      ReplaceAll(secondNote.xml, "Documento emitido para testes automatizados.",
                                 "Segunda nota do lote.");
    ExportedDanfe danfe = Export(xml, Version::V40, "Retrato", "two-invoices");
    ASSERT_EQ(danfe.notes.size(), 2u);
    const int pages = static_cast<int>(danfe.document->PageCount());
    ASSERT_GE(pages, 3);
    ASSERT_EQ(static_cast<int>(danfe.pages.size()), pages);
    const std::string firstKey = Groups(danfe.notes[0].at("CodBarra"), " ");
    const std::string secondKey = Groups(danfe.notes[1].at("CodBarra"), " ");
    // The second-to-last page closes the first invoice.
    const std::string& lastOfFirst = danfe.pages[pages - 2];
    const std::string& second_ = danfe.pages[pages - 1];
    // The last page of the first invoice still shows the first invoice, footer included.
    EXPECT_NE(lastOfFirst.find("Nº 000.001.234"), std::string::npos);
    EXPECT_NE(lastOfFirst.find("SÉRIE : 1"), std::string::npos);
    EXPECT_NE(lastOfFirst.find(firstKey), std::string::npos);
    EXPECT_NE(lastOfFirst.find("Primeira observacao 1 do"), std::string::npos);
    EXPECT_EQ(lastOfFirst.find("Segunda nota do lote."), std::string::npos);
    EXPECT_EQ(lastOfFirst.find(secondKey), std::string::npos);
    // The second invoice starts on a page of its own with its header blocks.
    EXPECT_NE(second_.find("Nº 000.001.234"), std::string::npos);
    EXPECT_NE(second_.find("SÉRIE : 2"), std::string::npos);
    EXPECT_EQ(second_.find("SÉRIE : 1"), std::string::npos);
    EXPECT_NE(second_.find(secondKey), std::string::npos);
    EXPECT_EQ(second_.find(firstKey), std::string::npos);
    EXPECT_NE(second_.find("DESTINATÁRIO/REMETENTE"), std::string::npos);
    EXPECT_NE(second_.find("Segunda nota do lote."), std::string::npos);
    EXPECT_NE(second_.find("PRD0001"), std::string::npos);
    // Sheets are counted over the whole document.
    EXPECT_NE(second_.find("FOLHA: " + std::to_string(pages) + "/" + std::to_string(pages)),
              std::string::npos);
    if (BarCodeToolsInstalled()) {
        // Page 1 reads the first note's key and the last page the second note's key.
        EXPECT_EQ(BarCodes(danfe, 1), std::vector<std::string>{danfe.notes[0].at("CodBarra")});
        EXPECT_EQ(BarCodes(danfe, pages), std::vector<std::string>{danfe.notes[1].at("CodBarra")});
    }
}

// Fourteen bills take four rows of four columns, across then down, and push the blocks below
// them down rather than run into them.
TEST_F(DanfeLayoutTest, BillsFillFourColumnsAndPushTheTaxesDown) {
    std::string bills;
    for (int bill = 1; bill <= 14; ++bill) {
        // Fourteen dup elements numbered 123-1 to 123-14, due on days 01 to 14 with zero padding.
        bills += "<dup><nDup>123-" + std::to_string(bill) + "</nDup><dVenc>2011-12-" +
                 (bill < 10 ? "0" : "") + std::to_string(bill) + "</dVenc><vDup>100.00</vDup></dup>";
    }
    // The replaced text must match the fixture's dup block exactly, whitespace included, for the
    // bills to go in.
    const std::string xml = AuthorisedNote({{"<dup>\n          <nDup>123-1</nDup>\n          "
                                             "<dVenc>2011-12-05</dVenc>\n          <vDup>13754.50"
                                             "</vDup>\n        </dup>",
                                             bills}});
    for (const char* layout : {"Retrato", "Paisagem"}) {
        ExportedDanfe danfe = Export(xml, Version::V40, layout, std::string("bills-") + layout);
        const report::Page& page = danfe.document->Pages()[0];
        std::vector<const report::TextRun*> numbers;
        for (int bill = 1; bill <= 14; ++bill) {
            numbers.push_back(FindRun(page, "123-" + std::to_string(bill)));
            ASSERT_NE(numbers.back(), nullptr) << layout << ", bill " << bill;
        }
        // Across then down: bills 1 to 4 share a row, the fifth starts the next one.
        EXPECT_NEAR(numbers[0]->box.y, numbers[3]->box.y, 0.01) << layout;
        EXPECT_LT(numbers[0]->box.x, numbers[1]->box.x) << layout;
        EXPECT_GT(numbers[4]->box.y, numbers[0]->box.y) << layout;
        EXPECT_NEAR(numbers[4]->box.x, numbers[0]->box.x, 0.01) << layout;
        const report::TextRun* taxes = FindRun(page, "CÁLCULO DO IMPOSTO");
        ASSERT_NE(taxes, nullptr) << layout;
        // The tax block title must start below the last bill.
        EXPECT_GT(taxes->box.y, numbers[13]->box.Bottom()) << layout;
        ExpectNothingOverlapsOrIsCut(*danfe.document, std::string("bills ") + layout);
    }
}

TEST_F(DanfeLayoutTest, TestEnvironmentNoteSaysItHasNoFiscalValue) {
    NFeFixtureOptions options;
    options.tpAmb = "2";
    // Test environment under 3.0: the phrase must be 36 points and centred.
    ExportedDanfe test = Export(MakeSignedNFe(options).xml, Version::V30, "Retrato", "homologation");
    EXPECT_NE(test.pages[0].find(HomologationPhrase), std::string::npos);
    const report::TextRun* phrase = FindRun(test.document->Pages()[0], HomologationPhrase);
    ASSERT_NE(phrase, nullptr);
    EXPECT_EQ(phrase->style.font.sizePoints, 36);
    EXPECT_EQ(phrase->style.alignment, report::HorizontalAlignment::Centre);
    options.tpAmb = "1";
    // The same note in production must not carry the phrase.
    ExportedDanfe production = Export(MakeSignedNFe(options).xml, Version::V30, "Retrato", "production");
    EXPECT_EQ(production.pages[0].find(HomologationPhrase), std::string::npos);
}

TEST_F(DanfeLayoutTest, ContingencyNoteShowsThePhraseAndTheSecondBarCode) {
    NFeFixtureOptions options;
    // Type 5 without protocol: the note gets contingency data and no nProt.
    options.tpEmis = "5";
    options.tpAmb = "1";
    options.withProtocol = false;
    const std::string xml = MakeSignedNFe(options).xml;
    for (const char* layout : {"Retrato", "Paisagem"}) {
        ExportedDanfe danfe = Export(xml, Version::V40, layout, std::string("contingency-") + layout);
        ASSERT_EQ(danfe.notes.size(), 1u);
        const NoteValues& note = danfe.notes[0];
        ASSERT_EQ(note.at("CodBarraDadosNFe").size(), 36u) << layout;
        EXPECT_TRUE(note.at("nProt").empty()) << layout;
        const report::Page& page = danfe.document->Pages()[0];
        const report::TextRun* phrase = FindRun(page, note.at("FraseContingencia"));
        ASSERT_NE(phrase, nullptr) << layout;
        // The run starts with the configured phrase; the note's reason may follow it.
        EXPECT_EQ(phrase->text.rfind(ContingencyPhrase, 0), 0u) << layout;
        EXPECT_EQ(phrase->rotation, report::TextRotation::Ccw270) << layout;
        EXPECT_EQ(phrase->style.font.sizePoints, 9) << layout;
        // Along the right edge, nearly the height of the page.
        EXPECT_GT(phrase->box.height, 0.9 * danfe.document->Size().height) << layout;
        // The run's left edge must lie beyond 95% of the page width less 18 points.
        EXPECT_GT(phrase->box.x, 0.95 * (danfe.document->Size().width - 18)) << layout;
        EXPECT_NE(danfe.pages[0].find(ContingencyPhrase), std::string::npos) << layout;
        // The contingency data also prints as text, in groups of four digits.
        EXPECT_NE(FindRun(page, Groups(note.at("CodBarraDadosNFe"), " ")), nullptr) << layout;
        for (const report::DisplayItem& item : page.items) {
            const auto* run = std::get_if<report::TextRun>(&item);
            // No run may read a lone dash, which the protocol line "<nProt> - <dhRecbto>" would
            // show with both values empty.
            EXPECT_TRUE(run == nullptr || Trim(run->text) != "-") << layout;
        }
        ExpectNothingOverlapsOrIsCut(*danfe.document, std::string("contingency ") + layout);
        if (BarCodeToolsInstalled()) {
            std::vector<std::string> codes = BarCodes(danfe, 1);
            std::sort(codes.begin(), codes.end());
            // zbarimg's output order is not fixed, so both lists are sorted before comparing.
            std::vector<std::string> expected = {note.at("CodBarra"), note.at("CodBarraDadosNFe")};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(codes, expected) << layout;
        }
    }
}

TEST_F(DanfeLayoutTest, IdentifiersPrintByTheirLength) {
    // Three CNPJs become CPFs: the issuer's and two others in the note.
    const std::string xml = AuthorisedNote({
        {"<emit>\n        <CNPJ>11222333000181</CNPJ>", "<emit>\n        <CPF>11122233396</CPF>"},
        {"<CNPJ>33444555000190</CNPJ>", "<CPF>12345678909</CPF>"},
        {"<CNPJ>77888999000155</CNPJ>", "<CPF>98765432100</CPF>"},
    });
    for (Version version : {Version::V30, Version::V40}) {
        ExportedDanfe danfe = Export(xml, version, "Retrato",
                                     std::string("identifiers-") + VersionFolder(version));
        const report::Page& page = danfe.document->Pages()[0];
        EXPECT_NE(FindRun(page, "123.456.789-09"), nullptr);
        EXPECT_NE(FindRun(page, "987.654.321-00"), nullptr);
        // An issuer identified by CPF prints it in the identifier box.
        EXPECT_EQ(danfe.notes[0].at("EmitCNPJ"), "11122233396");
        EXPECT_NE(FindRun(page, "111.222.333-96"), nullptr);
        for (const report::DisplayItem& item : page.items) {
            const auto* run = std::get_if<report::TextRun>(&item);
            if (run == nullptr) continue;
            // No run may consist only of mask punctuation, which is what a mask laid over an empty
            // value would print.
            EXPECT_FALSE(std::regex_match(run->text, std::regex("[ ./\\-]+"))) << run->text;
        }
    }
}

std::string Batch(const std::string& lot, const std::string& quantity, const std::string& made,
                  const std::string& expires, const std::string& price) {
    // Each label is joined to its value by a non-breaking space, U+00A0, and pairs are separated
    // by two plain spaces. Dates and prices are passed in already printed form.
    const std::string space = "\u00a0";
    return "LOTE:" + space + lot + "  QTDE:" + space + quantity + "  FAB.:" + space + made +
           "  VAL.:" + space + expires + "  PMC:" + space + "R$" + space + price;
}

TEST_F(DanfeLayoutTest, MedicineBatchesPrintUnderTheirItem) {
    const std::string batches =
        "<indTot>1</indTot>\n"
        "          <med><nLote>L0001</nLote><qLote>10.000</qLote><dFab>2011-01-01</dFab>"
        "<dVal>2013-01-01</dVal><vPMC>45.90</vPMC></med>\n"
        "          <med><nLote>L0002</nLote><qLote>5.000</qLote><dFab>2011-02-01</dFab>"
        "<dVal>2013-02-01</dVal><vPMC>47.10</vPMC></med>";
    // Two med elements follow the item's indTot.
    const std::string xml = AuthorisedNote({{"<indTot>1</indTot>", batches}});
    for (const char* layout : {"RetratoMedicamento", "PaisagemMedicamento", "Retrato"}) {
        ExportedDanfe danfe = Export(xml, Version::V40, layout, std::string("medicine-") + layout);
        const report::Page& page = danfe.document->Pages()[0];
        const report::TextRun* first =
            FindRun(page, Batch("L0001", "10.000", "01/01/2011", "01/01/2013", "45,90"));
        const report::TextRun* second =
            FindRun(page, Batch("L0002", "5.000", "01/02/2011", "01/02/2013", "47,10"));
        // The plain portrait template prints no batch lines.
        if (std::string(layout) == "Retrato") {
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(danfe.pages[0].find("LOTE:"), std::string::npos);
            continue;
        }
        ASSERT_NE(first, nullptr) << layout;
        ASSERT_NE(second, nullptr) << layout;
        const report::TextRun* description = FindRun(page, "Calça jeans masculina");
        const report::TextRun* obs = FindRun(page, "Tamanho 42");
        ASSERT_NE(description, nullptr);
        ASSERT_NE(obs, nullptr);
        // Batches sit below the item's note, one after another, aligned with the description
        // within 1.5 points.
        EXPECT_GT(first->box.y, obs->box.y) << layout;
        EXPECT_GE(second->box.y, first->box.Bottom() - 0.01) << layout;
        EXPECT_NEAR(first->box.x, description->box.x, 1.5) << layout;
        ExpectNothingOverlapsOrIsCut(*danfe.document, std::string("medicine ") + layout);
    }
}

// True for Paisagem and PaisagemMedicamento.
bool IsLandscapeLayout(const std::string& layout) { return layout.rfind("Paisagem", 0) == 0; }

// In a note with medicine data, the items without batches print no batch line (the reader
// gives each of them one record that holds only its number).
TEST_F(DanfeLayoutTest, ItemsWithoutBatchesPrintNoBatchLine) {
    const std::string xml = DanfeFixture("medicine_and_vehicle_items.xml");
    for (Version version : {Version::V30, Version::V40}) {
        for (const char* layout : {"RetratoMedicamento", "PaisagemMedicamento"}) {
            std::string what = std::string(VersionFolder(version)) + "/" + layout;
            ExportedDanfe danfe = Export(xml, version, layout,
                                         std::string("no-batches-") + VersionFolder(version) +
                                             "-" + layout);
            const report::Page& page = danfe.document->Pages()[0];
            std::vector<const report::TextRun*> batches;
            for (const report::DisplayItem& item : page.items) {
                const auto* run = std::get_if<report::TextRun>(&item);
                if (run != nullptr && run->text.rfind("LOTE:", 0) == 0) batches.push_back(run);
            }
            // Only the two batches of the medicine item print.
            ASSERT_EQ(batches.size(), 2u) << what;
            const report::TextRun* vehicle = FindRun(page, "Automóvel de passeio");
            const report::TextRun* pen = FindRun(page, "Caneta esferográfica");
            ASSERT_NE(vehicle, nullptr) << what;
            ASSERT_NE(pen, nullptr) << what;
            for (const report::TextRun* batch : batches) {
                // Both batch lines come before the vehicle's row.
                EXPECT_LT(batch->box.y, vehicle->box.y) << what << ": " << batch->text;
            }
            EXPECT_EQ(Occurrences(danfe.AllText(), "LOTE:"), 2u) << what;
            // The vehicle's row is as tall as in the layout without batches.
            std::string plain = IsLandscapeLayout(layout) ? "Paisagem" : "Retrato";
            // The same note in the plain template of the same orientation, to compare row spacing.
            ExportedDanfe without = Export(xml, version, plain, "no-batches-" + plain);
            const report::Page& plainPage = without.document->Pages()[0];
            ASSERT_NE(FindRun(plainPage, "Caneta esferográfica"), nullptr) << what;
            // The distance from the vehicle row to the pen row must match within 0.01 point, so
            // the vehicle's record adds no empty batch line.
            EXPECT_NEAR(pen->box.y - vehicle->box.y,
                        FindRun(plainPage, "Caneta esferográfica")->box.y -
                            FindRun(plainPage, "Automóvel de passeio")->box.y,
                        0.01)
                << what;
        }
    }
}

}  // namespace
}  // namespace trevolan::testing
