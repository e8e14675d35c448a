/*
 * Tests the reading and writing of report templates. A template with every element kind and
 * non-default settings must survive a write and read unchanged, whether through text or through a
 * file. Defaults are left out when writing and restored when reading. Malformed files, unwritable
 * paths and non-UTF-8 input are also checked. Failures are expected as ReportError, with a message
 * that names the file and says what is wrong.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "report/text/report_error.h"
#include "report/template/template_reader.h"
#include "report/template/template_writer.h"
#include "report/report_fixtures.h"

namespace trevolan::report {
namespace {

using trevolan::testing::TemporaryFolder;

// Sets every text format field away from its default, so the round trip checks each of them.
Element TextElement(ElementKind kind, const std::string& name, BoxMm box) {
    Element element(kind, name, box);
    element.format.style.font = {"Times New Roman", 7.5, true, true};
    element.format.style.alignment = HorizontalAlignment::Right;
    element.format.style.wrap = WordWrap::On;
    element.format.colour = {10, 20, 30, 255};
    element.format.background = Colour{250, 240, 230, 128};
    element.format.rotation = TextRotation::Ccw270;
    element.format.clip = ClipMode::None;
    return element;
}

// Every kind of element with settings away from their defaults.
ReportTemplate FullTemplate() {
    // The main pipeline, all settings and every optional band are filled, so any field the writer
    // or reader drops changes the result.
    ReportTemplate result;
    result.mainPipeline = "Dados";
    ReportSettings& settings = result.settings;
    settings.paperWidthMm = 215.9;
    settings.paperHeightMm = 279.4;
    settings.orientation = PaperOrientation::Landscape;
    settings.margins = {5, 6, 7, 8.25};
    settings.device = DeviceType::Pdf;
    settings.copies = 2;
    settings.printerName = "Fila do Térreo";
    settings.showPrintDialog = false;
    settings.showCancelDialog = true;
    settings.pdfFileName = "/tmp/saída.pdf";
    settings.outlineEnabled = true;
    settings.outlinePageTitle = "Folha {grouppage}";
    settings.previewMaximized = false;

    Band background{150, false, {}, {}};
    Element phrase = TextElement(ElementKind::DataText, "FraseContingencia", {190, 10, 6, 250});
    phrase.field = "FraseContingencia";
    background.elements.push_back(phrase);
    result.pageBackground = background;

    Band header{70.9, false, {}, {}};
    header.elements.push_back(TextElement(ElementKind::Label, "lblDanfe", {1, 2, 30, 5}));
    // Ampersand, quotes, angle brackets and a non-ASCII letter check escaping and encoding in the
    // written text.
    header.elements.back().text = "DANFE & \"ELETRÔNICA\" <1>";
    Element number = TextElement(ElementKind::DataText, "txtNumero", {40, 2, 30, 5});
    number.pipeline = "Dados";
    number.field = "nNF";
    number.masks = {"!000.000.000;0;", "00.000\\-000;0; "};
    number.format.shrinkToFit = true;
    header.elements.push_back(number);
    Element protocol = TextElement(ElementKind::DataText, "txtProtocolo", {40, 8, 60, 5});
    protocol.text = "{nProt} - {dhRecbto}";
    header.elements.push_back(protocol);
    Element page = TextElement(ElementKind::SystemVariable, "varFolha", {80, 2, 20, 5});
    page.text = "{grouppage}/{grouppages}";
    header.elements.push_back(page);
    Element logo(ElementKind::Image, "ppImage1", {1, 10, 27, 17.7});
    // The picture's bytes come from a small generated PNG, so the image data itself takes part in
    // the comparison.
    logo.picture = {trevolan::testing::SolidPng(3, 2), ImageScaling::KeepAspect,
                    ImagePlacement::Centre};
    header.elements.push_back(logo);
    Element key(ElementKind::BarCode, "barChave", {100, 10, 80, 10});
    key.field = "CodBarra";
    key.barCode = {0.33, 4, HorizontalAlignment::Left};
    key.format.colour = {0, 0, 128, 255};
    header.elements.push_back(key);
    // This bar code takes literal text instead of a field.
    Element literal(ElementKind::BarCode, "barLiteral", {100, 22, 80, 10});
    literal.text = "12345678";
    header.elements.push_back(literal);
    Element stub(ElementKind::Line, "linStub", {0, 30, 197, 0});
    stub.shape = {LineOrientation::Horizontal, 0.35, LineStyle::Dashed, 0, std::nullopt};
    header.elements.push_back(stub);
    Element box(ElementKind::Rectangle, "boxEmitente", {0, 32, 90, 30});
    box.shape = {LineOrientation::Horizontal, 0.1, LineStyle::Solid, 1.5,
                 Colour{255, 255, 200, 255}};
    box.stretch = true;
    header.elements.push_back(box);
    result.pageHeader = header;

    Group invoice;
    invoice.name = "Nota";
    invoice.breakOn = GroupBreak::OnField;
    invoice.field = "nNF";
    invoice.newPage = true;
    invoice.reprintHeader = true;
    invoice.keepTogether = true;
    invoice.resetPageNumber = true;
    invoice.outlineTitle = "NF-e {nNF}";
    // The group header band is made with true as its second value, while most bands here use
    // false, so both values take part in the round trip.
    invoice.header = Band{94.5, true, {}, {}};
    Element bills(ElementKind::Subreport, "subFatura", {0, 10, 197, 12});
    Subreport billing;
    billing.pipeline = "DadosCobranca";
    billing.columns = 4;
    billing.columnWidthMm = 48;
    billing.columnGapMm = 1.5;
    billing.order = ColumnOrder::DownThenAcross;
    billing.keepTogether = true;
    billing.columnHeader = Band{3, false, {}, {}};
    billing.columnHeader->elements.push_back(
        TextElement(ElementKind::Label, "lblNumero", {0, 0, 15, 3}));
    billing.detail = Band{3, false, {}, {}};
    // The printWhen expression must round-trip as written.
    billing.detail.printWhen = "{NumDuplicata}{ValorDuplicata}";
    Element bill = TextElement(ElementKind::DataText, "txtDuplicata", {0, 0, 15, 3});
    bill.field = "NumDuplicata";
    billing.detail.elements.push_back(bill);
    bills.subreport = std::make_unique<Subreport>(std::move(billing));
    invoice.header->elements.push_back(std::move(bills));
    Element tax = TextElement(ElementKind::Label, "lblImposto", {0, 25, 60, 3});
    // Names subFatura in a different case. The round trip keeps the name exactly as written.
    tax.shiftRelativeTo = "SUBFATURA";
    invoice.header->elements.push_back(tax);
    invoice.footer = Band{5, true, {}, {}};
    Element more = TextElement(ElementKind::Memo, "memContinua", {0, 0, 197, 5});
    more.field = "ContinuaObsContribuinte";
    more.stretch = true;
    more.format.style.wrap = WordWrap::Off;
    more.format.shrinkToFit = true;
    invoice.footer->elements.push_back(more);
    result.groups.push_back(std::move(invoice));

    result.detail = Band{20, true, {}, {}};
    Element items(ElementKind::Subreport, "subItens", {0, 0, 197, 20});
    // A subreport with its own group sits inside the main detail, so nested structure is written
    // and read back too.
    Subreport itemList;
    itemList.pipeline = "DadosItens";
    Group perInvoice;
    perInvoice.name = "ItensDaNota";
    perInvoice.reprintHeader = true;
    perInvoice.header = Band{6, false, {}, {}};
    itemList.groups.push_back(perInvoice);
    itemList.detail = Band{3, true, {}, {}};
    Element description = TextElement(ElementKind::Memo, "memDescricao", {20, 0, 60, 3});
    description.field = "ItemDescricao";
    description.stretch = true;
    itemList.detail.elements.push_back(description);
    Element rule(ElementKind::Line, "linColuna", {19.5, 0, 0, 3});
    rule.shape.orientation = LineOrientation::Vertical;
    rule.stretch = true;
    itemList.detail.elements.push_back(rule);
    itemList.summary = Band{1, false, {}, {}};
    items.subreport = std::make_unique<Subreport>(std::move(itemList));
    result.detail.elements.push_back(std::move(items));

    result.summary = Band{4, false, {}, {}};
    result.pageFooter = Band{40.5, false, {}, {}};
    result.pageFooter->elements.push_back(Element(ElementKind::Label, "lblFisco", {0, 0, 50, 4}));
    return result;
}

TEST(TemplateIoTest, WritesAndReadsBackEveryElementAndSetting) {
    ReportTemplate original = FullTemplate();
    std::string text = TemplateWriter::WriteText(original);
    // "memory" is the name given to text that comes from no file.
    ReportTemplate read = TemplateReader::ReadText(text, "memory");
    // Templates are compared with ==, and the written text is printed on failure.
    EXPECT_TRUE(read == original) << text;
    // Writing the template that was read back gives the same text again, so the output depends
    // only on the content.
    EXPECT_EQ(TemplateWriter::WriteText(read), text);

    TemporaryFolder folder;
    TemplateWriter::WriteFile(original, folder.Path() + "danfe.rtm");
    EXPECT_TRUE(TemplateReader::ReadFile(folder.Path() + "danfe.rtm") == original);
}

TEST(TemplateIoTest, LeavesDefaultsOutAndReadsThemBack) {
    ReportTemplate plain;
    plain.detail = Band{10, false, {Element(ElementKind::Label, "lbl", {0, 0, 10, 5})}, {}};
    std::string text = TemplateWriter::WriteText(plain);
    // The format version and namespace are written even for a template with nothing else set.
    EXPECT_NE(text.find("version=\"1\""), std::string::npos);
    EXPECT_NE(text.find("urn:trevolan:report-template"), std::string::npos);
    // Settings and fonts left at their defaults produce no attributes.
    EXPECT_EQ(text.find("copies"), std::string::npos);
    EXPECT_EQ(text.find("font="), std::string::npos);

    // A hand-written minimal template with single-quoted attributes and most settings absent.
    ReportTemplate read = TemplateReader::ReadText(
        "<Report xmlns='urn:trevolan:report-template' version='1'>"
        "<Detail height='10'><Label name='lbl' width='10' height='5'/>"
        "<Memo name='memo' width='10' height='5' field='Obs'/></Detail></Report>",
        "defaults.rtm");
    const ReportSettings& settings = read.settings;
    // With no paper given, the defaults are 210 by 297 mm.
    EXPECT_EQ(settings.PageWidthMm(), 210);
    EXPECT_EQ(settings.PageHeightMm(), 297);
    EXPECT_EQ(settings.margins, MarginsMm{});
    EXPECT_EQ(settings.device, DeviceType::Screen);
    EXPECT_EQ(settings.copies, 1);
    EXPECT_TRUE(settings.showPrintDialog);
    EXPECT_FALSE(settings.outlineEnabled);
    const Element& label = read.detail.elements[0];
    EXPECT_EQ(label.format.style.font, (FontSpec{"Arial", 10, false, false}));
    EXPECT_EQ(label.format.style.wrap, WordWrap::Off);
    EXPECT_EQ(label.format.clip, ClipMode::ToBox);
    EXPECT_FALSE(label.format.background.has_value());
    // A Memo wraps by default while a Label does not. A Memo is also not stretched unless asked.
    EXPECT_EQ(read.detail.elements[1].format.style.wrap, WordWrap::On);
    EXPECT_FALSE(read.detail.elements[1].stretch);
}

TEST(TemplateIoTest, LandscapeTurnsThePaper) {
    ReportTemplate read = TemplateReader::ReadText(
        "<Report xmlns='urn:trevolan:report-template' version='1'>"
        "<Page orientation='Landscape'/><Detail/></Report>",
        "landscape.rtm");
    // Landscape swaps the width and height of the default paper.
    EXPECT_EQ(read.settings.PageWidthMm(), 297);
    EXPECT_EQ(read.settings.PageHeightMm(), 210);
}

TEST(TemplateIoTest, FindsElementsWithoutRegardToCaseAcrossBandsAndSubreports) {
    ReportTemplate full = FullTemplate();
    // The search ignores case and reaches elements inside bands and inside a subreport's detail.
    ASSERT_NE(full.FindElement("PPIMAGE1"), nullptr);
    EXPECT_EQ(full.FindElement("ppimage1")->kind, ElementKind::Image);
    ASSERT_NE(full.FindElement("memdescricao"), nullptr);
    EXPECT_EQ(full.FindElement("memdescricao")->field, "ItemDescricao");
    EXPECT_EQ(full.FindElement("nothing"), nullptr);
}

// Each file of templates/malformed is refused with the engine's error naming the file.
TEST(TemplateIoTest, RefusesEveryMalformedTemplateNamingTheFile) {
    std::string folder = report::testing::TemplatesFolder() + "malformed/";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string path = entry.path().string();
        ++files;
        try {
            TemplateReader::ReadFile(path);
            ADD_FAILURE() << path << " was read";
        } catch (const ReportError& error) {
            EXPECT_NE(error.Message().find(path), std::string::npos) << error.Message();
            EXPECT_EQ(error.Message().find("root:"), std::string::npos) << error.Message();
        }
    }
    // At least ten files must have been tried, so an empty or wrong folder cannot make the test
    // pass.
    EXPECT_GE(files, 10);
}

TEST(TemplateIoTest, TellsWhatIsWrongWithAFile) {
    std::string folder = report::testing::TemplatesFolder() + "malformed/";
    // Each pair is a file name and a piece of text its error message must contain.
    const std::pair<const char*, const char*> cases[] = {
        {"missing.rtm", "No such file"},
        {"foreign_document.rtm", "não é um modelo de relatório"},
        {"other_namespace.rtm", "não é um modelo de relatório"},
        {"newer_version.rtm", "formato versão 2"},
        {"unknown_alignment.rtm", "Justify"},
        {"script_element.rtm", "Script"},
        {"repeated_name.rtm", "Há dois elementos com o nome \"TITLE\""},
        {"external_entity.rtm", "external entity"},
        {"internal_entity.rtm", "declaração de tipo de documento"},
        {"shift_in_circle.rtm", "se desloca em relação a si mesmo"},
        {"shift_outside_band.rtm", "não está na mesma banda"},
        {"columns_with_groups.rtm", "tem várias colunas"},
        {"margins_fill_the_paper.rtm", "margens"},
        {"not_xml.rtm", "line"},
    };
    for (const auto& [file, detail] : cases) {
        try {
            TemplateReader::ReadFile(folder + file);
            ADD_FAILURE() << file << " was read";
        } catch (const ReportError& error) {
            EXPECT_NE(error.Message().find(detail), std::string::npos)
                << file << ": " << error.Message();
        }
    }
}

TEST(TemplateIoTest, WritingWhereNoFileCanBeRaisesWithThePath) {
    TemporaryFolder folder;
    // A regular file stands where a folder is needed, so writing beneath it must fail.
    std::string blocker = folder.Write("plain-file", "x");
    std::string path = blocker + "/danfe.rtm";
    try {
        TemplateWriter::WriteFile(FullTemplate(), path);
        FAIL() << "written";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(path), std::string::npos) << error.Message();
    }
}

TEST(TemplateIoTest, AcceptsTheWindowsCodePageAndAByteOrderMark) {
    // The text has a byte that is not valid UTF-8 on its own and carries no encoding declaration,
    // yet the reader still returns the expected UTF-8 text.
    std::string latin =
        "<Report xmlns='urn:trevolan:report-template' version='1'><Detail>"
        "<Label name='l' text='ELETR\xD4NICA'/></Detail></Report>";
    EXPECT_EQ(TemplateReader::ReadText(latin, "latin.rtm").detail.elements[0].text, "ELETRÔNICA");
    // A byte-order mark comes before an XML declaration of ISO-8859-1, and both are accepted.
    std::string marked =
        "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>"
        "<Report xmlns='urn:trevolan:report-template' version='1'><Detail>"
        "<Label name='l' text='SAÍDA'/></Detail></Report>";
    EXPECT_EQ(TemplateReader::ReadText(marked, "bom.rtm").detail.elements[0].text, "SAÍDA");
}

}  // namespace
}  // namespace trevolan::report
