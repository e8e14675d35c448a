/*
 * Renders elements.rtm over a one-record Dados dataset and checks how single elements are drawn:
 * turned texts and their boxes, masks chosen by data length, embedded and run-time pictures, and
 * bar codes. SetUp loads the template and binds the pipeline, so each fixture test only renders.
 * ItemsOf picks the first page's display items of one type, in drawing order. The last test builds
 * a template in code to check that shrink-to-fit lowers the font of values too wide for their
 * cell, down to ShrinkToFit::FloorPoints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_pictures.h"
#include "report/document/image_loader.h"
#include "report/layout/layout_shrink_to_fit.h"
#include "report/report.h"
#include "report/text/report_error.h"
#include "report/report_fixtures.h"

namespace trevolan::report {
namespace {

using testing::ExpectDumpMatches;
using testing::FindRun;
using testing::MakeDataset;
using testing::TemplatesFolder;

constexpr double Mm = PointsPerMillimetre;
const std::string Key = "35240112345678000195550010000012341000012345";

std::unique_ptr<Dataset> ElementData() {
    // One record. "0131" is too short for the postal code mask, and CodBarraDadosNFe is empty; the
    // bar code test expects only one bar code, the one carrying Key.
    return MakeDataset("Dados",
                       {"nNF", "DestCNPJ", "TraCNPJ", "DestCep", "EmitCep", "CodBarra",
                        "CodBarraDadosNFe", "nProt", "dhRecbto", "FraseContingencia"},
                       {{"000001234", "12345678000195", "12345678909", "01310100", "0131", Key, "",
                         "135240000012345", "02/01/2024 10:00:00",
                         "DANFE em Contingência - impresso em decorrência de problemas técnicos"}});
}

template <typename Item>
std::vector<const Item*> ItemsOf(const Document& document) {
    std::vector<const Item*> items;
    for (const DisplayItem& item : document.Pages()[0].items) {
        if (const auto* typed = std::get_if<Item>(&item)) {
            items.push_back(typed);
        }
    }
    return items;
}

class LayoutElementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = ElementData();
        report_.LoadTemplate(TemplatesFolder() + "elements.rtm");
        report_.BindPipeline("Dados", *data_);
    }

    std::unique_ptr<Dataset> data_;
    Report report_;
};

TEST_F(LayoutElementsTest, TurnsTextAndKeepsItsAlignmentInsideTheTurnedBox) {
    std::shared_ptr<const Document> document = report_.Render();
    ExpectDumpMatches(*document, "elements");
    struct Expectation {
        const char* text;
        TextRotation rotation;
        HorizontalAlignment alignment;
        PageBox box;
    };
    // The page margin, in points. Texts turned by 90 or 270 degrees expect a 10 × 40 mm box, and
    // those turned by 0 or 180 a 40 × 10 mm one. Only x, width and height are compared.
    double left = 6.35 * Mm;
    const Expectation expectations[] = {
        {"zero", TextRotation::None, HorizontalAlignment::Left, {left, left, 40 * Mm, 10 * Mm}},
        {"noventa",
         TextRotation::Ccw90,
         HorizontalAlignment::Centre,
         {left + 50 * Mm, left, 10 * Mm, 40 * Mm}},
        {"cento e oitenta",
         TextRotation::Ccw180,
         HorizontalAlignment::Right,
         {left + 70 * Mm, left, 40 * Mm, 10 * Mm}},
        {"duzentos e setenta",
         TextRotation::Ccw270,
         HorizontalAlignment::Left,
         {left + 120 * Mm, left, 10 * Mm, 40 * Mm}},
    };
    for (const Expectation& expected : expectations) {
        const TextRun* run = FindRun(*document, 0, expected.text);
        ASSERT_NE(run, nullptr) << expected.text;
        EXPECT_EQ(run->rotation, expected.rotation) << expected.text;
        EXPECT_EQ(run->style.alignment, expected.alignment) << expected.text;
        EXPECT_NEAR(run->box.x, expected.box.x, 0.01) << expected.text;
        EXPECT_NEAR(run->box.width, expected.box.width, 0.01) << expected.text;
        EXPECT_NEAR(run->box.height, expected.box.height, 0.01) << expected.text;
    }
    // The turned background phrase runs down the right edge, behind everything else.
    const auto& first = std::get<TextRun>(document->Pages()[0].items.front());
    EXPECT_EQ(first.rotation, TextRotation::Ccw270);
    EXPECT_NEAR(first.box.x, (6.35 + 190) * Mm, 0.01);
    EXPECT_NEAR(first.box.height, 280 * Mm, 0.01);
    EXPECT_EQ(first.text, "DANFE em Contingência - impresso em decorrência de problemas técnicos");
    // A background colour is a filled box under its text.
    std::vector<const Rectangle*> fills = ItemsOf<Rectangle>(*document);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->fill, (Colour{0xEE, 0xEE, 0xEE, 255}));
    // The fill has zero stroke width.
    EXPECT_EQ(fills[0]->strokeWidthPoints, 0);
}

TEST_F(LayoutElementsTest, FormatsDataWithMasksChosenByItsLength) {
    std::shared_ptr<const Document> document = report_.Render();
    const char* expected[] = {
        "000.001.234",         // nine digits in groups of three
        "12.345.678/0001-95",  // fourteen digits: the CNPJ mask
        "123.456.789-09",      // eleven digits: the CPF mask
        "01.310-100",
        "0131",  // too short for the mask: printed as it is
        "3524  0112  3456  7800  0195  5500  1000  0012  3410  0001  2345",
        "135240000012345 - 02/01/2024 10:00:00",
    };
    // The last text joins nProt and dhRecbto around the literal " - ".
    for (const char* text : expected) {
        EXPECT_NE(FindRun(*document, 0, text), nullptr) << text;
    }
}

TEST_F(LayoutElementsTest, DrawsEmbeddedPicturesAndOnesSetAtRunTime) {
    std::shared_ptr<const Document> document = report_.Render();
    std::vector<const Image*> images = ItemsOf<Image>(*document);
    // Before any picture is set at run time, the template draws two images.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->scaling, ImageScaling::Stretch);
    EXPECT_EQ(images[0]->image->WidthPixels(), 4);
    EXPECT_EQ(images[1]->scaling, ImageScaling::KeepAspect);
    EXPECT_EQ(images[1]->placement, ImagePlacement::Centre);

    const Element* logo = report_.FindElement("PPIMAGE1");
    ASSERT_NE(logo, nullptr);
    // After the picture is set, the next render draws it as a third image.
    report_.SetPicture(*logo, ImageLoader::FromBytes(trevolan::testing::SolidPng(30, 20)));
    document = report_.Render();
    images = ItemsOf<Image>(*document);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[2]->image->WidthPixels(), 30);
    EXPECT_NEAR(images[2]->box.width, 27 * Mm, 0.01);
    EXPECT_NEAR(images[2]->box.height, 17.7 * Mm, 0.01);

    // A bar code element refuses a picture with ReportError.
    EXPECT_THROW(report_.SetPicture(*report_.FindElement("barChave"), images[2]->image),
                 ReportError);
}

TEST_F(LayoutElementsTest, BarCodesCarryTheirDataAndEmptyDataDrawsNothing) {
    std::shared_ptr<const Document> document = report_.Render();
    std::vector<const BarCode*> barCodes = ItemsOf<BarCode>(*document);
    ASSERT_EQ(barCodes.size(), 1u);
    EXPECT_EQ(barCodes[0]->data, Key);
    EXPECT_NEAR(barCodes[0]->box.width, 120 * Mm, 0.01);
    EXPECT_NEAR(barCodes[0]->box.height, 12 * Mm, 0.01);
}

// A value wider than its cell prints whole on one line in a smaller font, never below the
// floor; one that fits keeps the template's size. A shrinking memo wraps only past the floor.
TEST(LayoutShrinkToFitTest, ShrinksWideValuesDownToTheFloor) {
    // `shrinks` means the size ends below the template's 6 points, and `atFloor` means it ends
    // exactly at the floor.
    struct Case {
        const char* value;
        bool shrinks;
        bool atFloor;
    };
    const Case cases[] = {
        {"18,00", false, false},
        {"1.234,5678901234", true, false},
        {"99.999.999.999,9999999999", true, true},
    };
    std::vector<std::vector<std::string>> rows;
    for (const Case& testCase : cases) {
        rows.push_back({testCase.value, "Parafuso sextavado de aco inoxidavel"});
    }
    auto items = MakeDataset("Itens", {"Valor", "Descricao"}, rows);
    ReportTemplate layout;
    layout.mainPipeline = "Itens";
    layout.detail = Band{4, true, {}, {}};
    // The cell is 15 mm wide, the width the narrower values must fit.
    Element value(ElementKind::DataText, "txtValor", {0, 0, 15, 3});
    value.field = "Valor";
    value.format.style.font.sizePoints = 6;
    value.format.style.wrap = WordWrap::Off;
    value.format.style.alignment = HorizontalAlignment::Right;
    value.format.shrinkToFit = true;
    layout.detail.elements.push_back(value);
    Element description(ElementKind::Memo, "memDescricao", {20, 0, 12, 3});
    description.field = "Descricao";
    description.format.style.font.sizePoints = 6;
    description.format.shrinkToFit = true;
    description.stretch = true;
    layout.detail.elements.push_back(description);
    Report report;
    report.SetTemplate(std::move(layout));
    report.BindPipeline("Itens", *items);
    std::shared_ptr<const Document> document = report.Render();
    for (const Case& testCase : cases) {
        const TextRun* run = FindRun(*document, 0, testCase.value);
        ASSERT_NE(run, nullptr) << testCase.value;
        double size = run->style.font.sizePoints;
        // Measured with 0 as the width argument. The test expects one line for every value, even
        // one printed at the floor size.
        TextMetrics metrics = document->Measurer().Measure(run->text, run->style, 0);
        EXPECT_EQ(metrics.LineCount(), 1u) << testCase.value;
        EXPECT_EQ(size < 6, testCase.shrinks) << testCase.value;
        EXPECT_EQ(size == ShrinkToFit::FloorPoints, testCase.atFloor) << testCase.value;
        // A value at the floor may still be wider than its cell, so its width is not checked.
        if (!testCase.atFloor) {
            EXPECT_LE(metrics.width, 15 * Mm + 0.01) << testCase.value;
        }
    }
    const TextRun* memo = FindRun(*document, 0, "Parafuso sextavado de aco inoxidavel");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->style.font.sizePoints, ShrinkToFit::FloorPoints);
    // The memo reaches the floor and, measured at its 12 mm width, wraps onto more than one line.
    EXPECT_GT(document->Measurer().Measure(memo->text, memo->style, 12 * Mm).LineCount(), 1u);
}

}  // namespace
}  // namespace trevolan::report
