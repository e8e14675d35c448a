/*
 * Reads every DANFE template file under data/Templates with the template reader and checks it as
 * data: page and output settings, where elements sit, which dataset fields they bind, their masks,
 * fonts and alignment, and the batch subreport of the medicine layouts. Collect and Elements
 * flatten a template into element and band pairs, walking into subreports. Bindings pulls out the
 * fields one element reads. Every test reads its templates again through
 * DanfeTemplateFilesTest::Read, so tests share no state and may run in any order. The last test
 * runs the Python generator in check mode and is skipped when python3 is absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "danfe/danfe_dados_40.h"
#include "fixtures/test_support.h"
#include "platform/text.h"
#include "report/template/template_model.h"
#include "report/template/template_reader.h"

// The DANFE template files as data: page and output settings, bands, bindings, display formats,
// fonts and alignment, for both reader versions and all four layouts.
namespace trevolan::testing {
namespace {

using report::Element;
using report::ElementKind;
using report::HorizontalAlignment;
using report::ReportTemplate;

// Every pairing of these two reader versions with these four layouts names one file, built by
// TemplatePath.
const char* const Versions[] = {"vm30", "vm40"};
const char* const Layouts[] = {"Retrato", "Paisagem", "RetratoMedicamento", "PaisagemMedicamento"};

std::string TemplatePath(const std::string& version, const std::string& layout) {
    return SourceFolder() + "data/Templates/" + version + "/Danfe/" + layout + ".rtm";
}

// rfind with position 0 only matches at the start, so this is a prefix test: both "Paisagem" and
// "PaisagemMedicamento" count as landscape.
bool IsLandscape(const std::string& layout) { return layout.rfind("Paisagem", 0) == 0; }
// A substring test, so both medicine layouts match, portrait and landscape alike.
bool IsMedicine(const std::string& layout) { return layout.find("Medicamento") != std::string::npos; }

// Only these four kinds count as text for the font checks; bar codes, subreports and any other
// kind are left out.
bool IsText(const Element& element) {
    return element.kind == ElementKind::Label || element.kind == ElementKind::DataText ||
           element.kind == ElementKind::Memo || element.kind == ElementKind::SystemVariable;
}

// Every element with the band it belongs to; subreport bands count as the subreport's.
struct Placed {
    // Both pointers refer into the ReportTemplate passed to Elements, so a Placed value is valid
    // only while that template lives.
    const Element* element;
    const report::Band* band;
};

// Depth first: the band's own elements come first, and each subreport element is followed at once
// by the elements of its column header, group headers and footers, detail and summary, each paired
// with that inner band.
void Collect(const report::Band& band, std::vector<Placed>& out) {
    for (const Element& element : band.elements) {
        out.push_back({&element, &band});
        // Only elements that hold a subreport lead to the recursion.
        if (!element.subreport) continue;
        const report::Subreport& subreport = *element.subreport;
        if (subreport.columnHeader) Collect(*subreport.columnHeader, out);
        for (const report::Group& group : subreport.groups) {
            if (group.header) Collect(*group.header, out);
            if (group.footer) Collect(*group.footer, out);
        }
        Collect(subreport.detail, out);
        if (subreport.summary) Collect(*subreport.summary, out);
    }
}

// The three page bands come first, then the group bands, then the detail band, so Elements lists
// elements in that order.
std::vector<Placed> Elements(const ReportTemplate& danfe) {
    std::vector<Placed> out;
    // Each of the three page bands is optional; an absent one adds nothing.
    for (const auto* band : {&danfe.pageBackground, &danfe.pageHeader, &danfe.pageFooter}) {
        if (*band) Collect(**band, out);
    }
    for (const report::Group& group : danfe.groups) {
        if (group.header) Collect(*group.header, out);
        if (group.footer) Collect(*group.footer, out);
    }
    Collect(danfe.detail, out);
    return out;
}

// Fields a text or bar code shows: its field, or the fields of its composite.
std::set<std::string> Bindings(const Element& element) {
    std::set<std::string> fields;
    if (!element.field.empty()) fields.insert(element.field);
    // Only DataText elements have their text searched for braces; a label whose text holds braces
    // still adds only its own field.
    if (element.kind == ElementKind::DataText) {
        for (std::size_t open = element.text.find('{'); open != std::string::npos;
             open = element.text.find('{', open + 1)) {
            // The close is searched from the open brace itself, so the name is the text strictly
            // between the braces.
            std::size_t close = element.text.find('}', open);
            if (close != std::string::npos) fields.insert(element.text.substr(open + 1, close - open - 1));
        }
    }
    return fields;
}

class DanfeTemplateFilesTest : public ::testing::Test {
protected:
    // Each call reads the file from disk again and returns its own copy, so a test may change what
    // it gets back without touching other tests.
    static ReportTemplate Read(const std::string& version, const std::string& layout) {
        return report::TemplateReader::ReadFile(TemplatePath(version, layout));
    }

    // The elements that show field (alone or in a composite).
    static std::vector<const Element*> Showing(const ReportTemplate& danfe, const std::string& field) {
        std::vector<const Element*> found;
        for (const Placed& placed : Elements(danfe)) {
            if (Bindings(*placed.element).count(field) != 0) found.push_back(placed.element);
        }
        return found;
    }
};

// Runs over all eight files, the vm30 and the vm40 set.
TEST_F(DanfeTemplateFilesTest, PageAndOutputSettings) {
    for (const char* version : Versions) {
        for (const char* layout : Layouts) {
            SCOPED_TRACE(std::string(version) + "/" + layout);
            const ReportTemplate danfe = Read(version, layout);
            const report::ReportSettings& settings = danfe.settings;
            EXPECT_EQ(settings.paperWidthMm, 210);
            EXPECT_EQ(settings.paperHeightMm, 297);
            EXPECT_EQ(settings.orientation, IsLandscape(layout) ? report::PaperOrientation::Landscape
                                                                : report::PaperOrientation::Portrait);
            // The margins must equal a default-built MarginsMm, and the next line pins that
            // default's left margin to 6.35 mm, the figure the bounds test subtracts on each side.
            EXPECT_EQ(settings.margins, report::MarginsMm{});
            EXPECT_EQ(settings.margins.left, 6.35);
            EXPECT_EQ(settings.device, report::DeviceType::Screen);
            EXPECT_EQ(settings.copies, 2);
            EXPECT_TRUE(settings.outlineEnabled);
            EXPECT_EQ(danfe.mainPipeline, "Dados");
            // The bounds and bindings tests dereference these three bands without checking them,
            // so they rely on this assertion holding.
            ASSERT_TRUE(danfe.pageHeader && danfe.pageFooter && danfe.pageBackground);
            // One group per invoice record, each on new pages.
            ASSERT_EQ(danfe.groups.size(), 1u);
            const report::Group& invoice = danfe.groups[0];
            EXPECT_EQ(invoice.breakOn, report::GroupBreak::PerRecord);
            EXPECT_TRUE(invoice.newPage);
            EXPECT_FALSE(invoice.resetPageNumber);
            ASSERT_TRUE(invoice.header && invoice.footer);
            EXPECT_TRUE(invoice.header->stretch);
            // These band heights are pinned for the two portrait layouts only; the landscape ones
            // may differ.
            if (!IsLandscape(layout)) {
                EXPECT_EQ(danfe.pageHeader->heightMm, 70.9);
                EXPECT_EQ(invoice.header->heightMm, 94.5);
                EXPECT_EQ(danfe.pageFooter->heightMm, 40.5);
            }
        }
    }
}

// Every element lies inside the printable area and inside its band (rules that follow a
// stretching band aside).
TEST_F(DanfeTemplateFilesTest, ElementsStayInsideTheirBandsAndThePage) {
    for (const char* layout : Layouts) {
        SCOPED_TRACE(layout);
        const ReportTemplate danfe = Read("vm40", layout);
        // With a page width of 210 mm this leaves 210 − 12.7 = 197.3 mm; the 1e-9 added below lets
        // an edge that lies exactly on the limit pass despite floating-point rounding.
        const double width = danfe.settings.PageWidthMm() - 2 * 6.35;
        const double height = danfe.settings.PageHeightMm() - 2 * 6.35;
        for (const Placed& placed : Elements(danfe)) {
            const Element& element = *placed.element;
            EXPECT_GE(element.box.left, 0) << element.name;
            EXPECT_GE(element.box.top, 0) << element.name;
            EXPECT_LE(element.box.left + element.box.width, width + 1e-9) << element.name;
            // Elements of the page background may reach down to the printable page height; any
            // other element must end inside the height of its own band, which for a subreport
            // element is the inner band Collect paired it with.
            double limit = placed.band == &*danfe.pageBackground ? height : placed.band->heightMm;
            EXPECT_LE(element.box.top + element.box.height, limit + 1e-9) << element.name;
        }
    }
}

TEST_F(DanfeTemplateFilesTest, FreightModeBindsWhatTheReaderOfTheVersionFills) {
    for (const char* layout : Layouts) {
        // FindElement's result is dereferenced directly, so the element must exist in every layout
        // of both versions, or the test crashes instead of failing.
        EXPECT_EQ(Read("vm30", layout).FindElement("txtFretePorConta")->field, "TraModFrete");
        EXPECT_EQ(Read("vm40", layout).FindElement("txtFretePorConta")->field, "TraDescMod");
    }
}

// Apart from the freight mode the two version folders hold the same templates, and every field
// they read is a field of the DANFE datasets.
TEST_F(DanfeTemplateFilesTest, BindingsAreFieldsOfTheDanfeDatasets) {
    // The reader serves only to reach its datasets; for each, FieldIndex gives a negative value
    // for a name it lacks, which is what the check below tests.
    TvlxNFeDanfeDados40 reader;
    const std::map<std::string, Dataset*> datasets = {
        {"Dados", &reader.GetDataSource()},
        {"DadosItens", &reader.GetDataSourceItens()},
        {"DadosCobranca", &reader.GetDataSourceCobranca()},
        {"DadosLotesMedicamento", &reader.GetDataSourceMed()},
        {"DadosVeiculosNovos", &reader.GetDataSourceVeic()}};
    for (const char* layout : Layouts) {
        SCOPED_TRACE(layout);
        ReportTemplate vm30 = Read("vm30", layout);
        ReportTemplate vm40 = Read("vm40", layout);
        // After the vm30 freight field is set to the vm40 name, the templates must compare equal
        // as a whole, so any other difference between the two folders fails here.
        vm30.FindElement("txtFretePorConta")->field = "TraDescMod";
        EXPECT_TRUE(vm30 == vm40);
        // A std::function is needed because the lambda calls itself for the bands of each
        // subreport, passing that subreport's pipeline in place of the outer one.
        std::function<void(const report::Band&, const std::string&)> check =
            [&](const report::Band& band, const std::string& pipeline) {
                for (const Element& element : band.elements) {
                    if (element.subreport) {
                        const report::Subreport& subreport = *element.subreport;
                        // A pipeline outside the map stops this call, because datasets.at below
                        // would throw for it.
                        ASSERT_EQ(datasets.count(subreport.pipeline), 1u) << subreport.pipeline;
                        if (subreport.columnHeader) check(*subreport.columnHeader, subreport.pipeline);
                        check(subreport.detail, subreport.pipeline);
                        if (subreport.summary) check(*subreport.summary, subreport.pipeline);
                        continue;
                    }
                    // Subreport elements are skipped by the continue above; only plain elements
                    // have their bindings checked against the current pipeline.
                    for (const std::string& field : Bindings(element)) {
                        EXPECT_GE(datasets.at(pipeline)->FieldIndex(field), 0)
                            << element.name << " reads " << pipeline << "." << field;
                    }
                }
            };
        // Only vm40 is walked, since the equality above makes vm30 the same apart from the freight
        // field.
        for (const auto* band : {&vm40.pageBackground, &vm40.pageHeader, &vm40.pageFooter}) {
            check(**band, "Dados");
        }
        check(*vm40.groups[0].header, "Dados");
        check(*vm40.groups[0].footer, "Dados");
        check(vm40.detail, "Dados");
    }
}

TEST_F(DanfeTemplateFilesTest, DisplayFormats) {
    // Both identifier masks form one list, and an element's masks must equal the entire list in
    // this order, not just contain one of them.
    const std::vector<std::string> identifier = {"00.000.000\\/0000\\-00;0;", "000.000.000\\-00;0;"};
    const std::map<std::string, std::vector<std::string>> formats = {
        {"nNF", {"!000.000.000;0;"}},
        {"EmitCNPJ", identifier},
        {"DestCNPJ", identifier},
        {"TraCNPJ", identifier},
        {"DestCep", {"00.000\\-000;0; "}},
        {"EmitCep", {"00.000\\-000;0; "}},
        {"CodBarra", {"0000  0000  0000  0000  0000  0000  0000  0000  0000  0000  0000;0; "}},
        {"CodBarraDadosNFe", {"0000 0000 0000 0000 0000 0000 0000 0000 0000;0; "}},
        {"nProt", {"000000000000000 - ;0;"}},
    };
    for (const char* layout : Layouts) {
        SCOPED_TRACE(layout);
        const ReportTemplate danfe = Read("vm40", layout);
        for (const auto& [field, masks] : formats) {
            std::vector<const Element*> shown = Showing(danfe, field);
            // Every listed field must appear in each layout before its masks are compared.
            ASSERT_FALSE(shown.empty()) << field;
            for (const Element* element : shown) {
                // Bar codes are left out of the mask check; the loop below requires exactly one
                // bar code for each of the two barcode fields.
                if (element->kind == ElementKind::BarCode) continue;
                EXPECT_EQ(element->masks, masks) << element->name;
            }
        }
        // The receipt time follows the protocol number.
        EXPECT_EQ(Showing(danfe, "dhRecbto").size(), 1u);
        for (const char* field : {"CodBarra", "CodBarraDadosNFe"}) {
            int barCodes = 0;
            for (const Element* element : Showing(danfe, field)) {
                // Non-barcode elements showing the same field add nothing to the count.
                barCodes += element->kind == ElementKind::BarCode ? 1 : 0;
            }
            EXPECT_EQ(barCodes, 1) << field;
        }
    }
}

// The sizes the published DANFE rules ask for, and those the layout fixes.
TEST_F(DanfeTemplateFilesTest, FontsAndAlignment) {
    struct Look {
        const char* element;
        double size;
        bool bold;
        HorizontalAlignment alignment;
    };
    // Local names that keep the table below on one line per element.
    const HorizontalAlignment Left = HorizontalAlignment::Left;
    const HorizontalAlignment Centre = HorizontalAlignment::Centre;
    const HorizontalAlignment Right = HorizontalAlignment::Right;
    // Every layout must contain each named element with exactly this size, weight and alignment; a
    // missing name stops the loop for that layout.
    const Look looks[] = {
        {"lblDanfe", 14, true, Centre},
        {"txtEmitNome", 12, true, Centre},
        {"txtRecebemos", 6, false, Left},
        {"txtNumero", 10, true, Left},
        {"txtSerie", 10, true, Centre},
        {"varFolha", 10, true, Centre},
        {"txtnTpNF", 12, true, Centre},
        {"txtEmitEnd", 8, true, Right},
        {"txtEmitBairro", 8, true, Right},
        {"txtEmitMun", 8, true, Right},
        {"txtEmitCep", 8, true, Right},
        {"lblEmitCep", 8, true, Right},
        {"txtEmitFone", 8, true, Right},
        {"txtFraseHomologacao", 36, true, Centre},
        {"txtFraseContingencia", 9, false, Centre},
        {"memObsContribuinte", 6, false, Left},
        {"memContinuaObsContribuinte", 6, false, Left},
        {"lblNumDuplicata", 7, false, Centre},
        {"txtNumDuplicata", 6, false, Centre},
        {"txtDtVencimento", 6, false, Centre},
        {"txtValorDuplicata", 6, false, Left},
        {"lblTituloDescricao", 5, false, Centre},
        {"memItemCodigo", 6, false, Left},
        {"memItemDescricao", 6, false, Left},
        {"memItemObs", 6, false, Left},
        {"txtItemNCM", 6, false, Centre},
        {"txtItemORIG", 6, false, Right},
        {"txtItemCST", 6, false, Left},
        {"txtItemCFOP", 6, false, Centre},
        {"memItemUnidade", 6, false, Centre},
        {"txtItemQuantidade", 6, false, Right},
        {"txtItemVUnit", 6, false, Right},
        {"txtItemVTotal", 6, false, Right},
        {"txtItemBCalcIcms", 6, false, Right},
        {"txtItemVIcms", 6, false, Right},
        {"txtItemVIPI", 6, false, Right},
        {"txtItemAliqIcms", 6, false, Centre},
        {"txtItemAliqIPI", 6, false, Centre},
    };
    // Each element showing one of these totals must be centred, however many there are, including
    // none.
    const char* const centredValues[] = {
        "BaseCalcIcms", "ValorIcms", "BaseCalcIcmsSubs", "ValorIcmsSubs", "ValorTotProd",
        "ValorFrete", "ValorSeguro", "Desconto", "OutrasDesp", "ValorIPI", "ValorTotNota",
        "ValorTotServ", "BaseCalcISSQN", "ValorTotISSQN"};
    // Labels whose whole text is one of these titles get the block title rules, and each title
    // must appear at least once per layout.
    const std::set<std::string> blockTitles = {
        "DESTINATÁRIO/REMETENTE", "FATURA/DUPLICATA", "CÁLCULO DO IMPOSTO",
        "TRANSPORTADOR/VOLUMES TRANSPORTADOS", "DADOS DO PRODUTO/SERVIÇO", "CÁLCULO DO ISSQN",
        "DADOS ADICIONAIS"};
    for (const char* layout : Layouts) {
        SCOPED_TRACE(layout);
        const ReportTemplate danfe = Read("vm40", layout);
        for (const Look& look : looks) {
            const Element* element = danfe.FindElement(look.element);
            ASSERT_NE(element, nullptr) << look.element;
            EXPECT_EQ(element->format.style.font.sizePoints, look.size) << look.element;
            EXPECT_EQ(element->format.style.font.bold, look.bold) << look.element;
            EXPECT_EQ(element->format.style.alignment, look.alignment) << look.element;
        }
        EXPECT_EQ(danfe.FindElement("txtFraseContingencia")->format.rotation,
                  report::TextRotation::Ccw270);
        // Numbers in the item rows stay on one line: a wider value shrinks its font.
        for (const char* field : {"ItemNCM", "ItemCFOP", "ItemQuantidade", "ItemVUnit",
                                  "ItemVTotal", "ItemBCalcIcms", "ItemVIcms", "ItemVIPI",
                                  "ItemAliqIcms", "ItemAliqIPI"}) {
            // The element name is "txt" followed by the field, e.g. txtItemNCM.
            const Element* element = danfe.FindElement(std::string("txt") + field);
            ASSERT_NE(element, nullptr) << field;
            EXPECT_EQ(element->kind, ElementKind::DataText) << field;
            EXPECT_TRUE(element->format.shrinkToFit) << field;
            EXPECT_EQ(element->format.style.wrap, report::WordWrap::Off) << field;
        }
        for (const char* field : centredValues) {
            for (const Element* element : Showing(danfe, field)) {
                EXPECT_EQ(element->format.style.alignment, Centre) << element->name;
            }
        }
        std::set<std::string> titlesSeen;
        for (const Placed& placed : Elements(danfe)) {
            const Element& element = *placed.element;
            if (!IsText(element)) continue;
            EXPECT_EQ(element.format.style.font.family, "Arial") << element.name;
            const double size = element.format.style.font.sizePoints;
            // Non-label text needs at least 6 points; labels are split three ways: block titles
            // (at least 5, bold, upper case), labels whose name begins with lblTitulo (exactly 5),
            // and all others (at least 6).
            if (element.kind != ElementKind::Label) {
                EXPECT_GE(size, 6) << element.name;
                continue;
            }
            if (blockTitles.count(element.text) != 0) {
                titlesSeen.insert(element.text);
                EXPECT_GE(size, 5) << element.name;
                EXPECT_TRUE(element.format.style.font.bold) << element.name;
                // UpperCase from platform/text.h must leave the title unchanged, so any lower-case
                // letter, accented ones included, fails.
                EXPECT_EQ(element.text, UpperCase(element.text)) << element.name;
            } else if (element.name.rfind("lblTitulo", 0) == 0) {
                // The item column titles.
                EXPECT_EQ(size, 5) << element.name;
            } else {
                EXPECT_GE(size, 6) << element.name;
            }
        }
        EXPECT_EQ(titlesSeen, blockTitles);
    }
}

// Non-medicine layouts must not contain subLotes at all; medicine layouts must hold it as a
// subreport inside the item rows.
TEST_F(DanfeTemplateFilesTest, MedicineVariantsAddTheBatchesUnderEachItem) {
    for (const char* layout : Layouts) {
        SCOPED_TRACE(layout);
        const ReportTemplate danfe = Read("vm40", layout);
        const Element* batches = danfe.FindElement("subLotes");
        if (!IsMedicine(layout)) {
            EXPECT_EQ(batches, nullptr);
            continue;
        }
        ASSERT_NE(batches, nullptr);
        ASSERT_TRUE(batches->subreport);
        EXPECT_EQ(batches->subreport->pipeline, "DadosLotesMedicamento");
        // The batches subreport moves with the item observation memo, so when that memo grows, the
        // batches are placed after it.
        EXPECT_EQ(batches->shiftRelativeTo, "memItemObs");
        std::set<std::string> fields;
        for (const Element& element : batches->subreport->detail.elements) {
            for (const std::string& field : Bindings(element)) fields.insert(field);
        }
        // The detail band of the batches subreport must bind exactly these fields, no more and no
        // fewer.
        EXPECT_EQ(fields, (std::set<std::string>{"nLote", "qLote", "dFab", "dVal", "vPMC"}));
        // Inside the item rows.
        const Element* items = danfe.FindElement("subItens");
        ASSERT_NE(items, nullptr);
        bool inItemRow = false;
        for (const Element& element : items->subreport->detail.elements) {
            // This compares addresses, not names, so it passes only if the pointer from
            // FindElement is the very element held in the detail band of subItens.
            inItemRow = inItemRow || &element == batches;
        }
        EXPECT_TRUE(inItemRow);
    }
}

// The committed files are what the generator writes.
TEST_F(DanfeTemplateFilesTest, FilesMatchTheirGenerator) {
    // std::system returns non-zero when the shell cannot run python3, and then the test is skipped
    // instead of failed.
    if (std::system("python3 --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed";
    }
    // The path is wrapped in single quotes so that a source folder with spaces stays one argument
    // to the shell.
    std::string command = "python3 '" + SourceFolder() + "tools/generate_danfe_templates.py' --check";
    // Only exit status 0 passes; any other status fails with the hint to rerun the generator.
    EXPECT_EQ(std::system(command.c_str()), 0)
        << "run tools/generate_danfe_templates.py to rewrite the templates";
}

}  // namespace
}  // namespace trevolan::testing
