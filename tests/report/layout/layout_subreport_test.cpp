#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report.h"
#include "report/report_fixtures.h"

namespace trevolan::report {
namespace {

using testing::ExpectDumpMatches;
using testing::FindRun;
using testing::MakeDataset;
using testing::TemplatesFolder;
using testing::TextRuns;

constexpr double Mm = PointsPerMillimetre;

struct Invoices {
    std::unique_ptr<Dataset> notes;
    std::unique_ptr<Dataset> items;
};

// Three invoices: two items, forty items, none.
Invoices MakeInvoices() {
    Invoices data;
    data.notes =
        MakeDataset("Notas", {"Numero", "Cliente", "Total"},
                    {{"1", "Ana", "10,00"}, {"2", "Bruno", "400,00"}, {"3", "Carla", "0,00"}});
    std::vector<std::vector<std::string>> rows{{"1", "Caneta", "4"}, {"1", "Lápis", "6"}};
    for (int item = 1; item <= 40; ++item) {
        rows.push_back({"2", "Produto " + std::to_string(item), std::to_string(item)});
    }
    data.items = MakeDataset("Itens", {"Numero", "Produto", "Qtde"}, rows);
    data.items->SetMasterLink(*data.notes, "Numero", "Numero");
    data.notes->First();
    return data;
}

int CountRuns(const Document& document, const std::string& text) {
    int count = 0;
    for (std::size_t page = 0; page < document.PageCount(); ++page) {
        for (const TextRun* run : TextRuns(document, page)) {
            count += run->text == text ? 1 : 0;
        }
    }
    return count;
}

TEST(LayoutSubreportTest, GrowsWithItsRowsAndPushesTheBlockBelowDown) {
    Invoices data = MakeInvoices();
    Report report;
    report.LoadTemplate(TemplatesFolder() + "subreport_grows.rtm");
    report.BindPipeline("Notas", *data.notes);
    report.BindPipeline("Itens", *data.items);
    std::shared_ptr<const Document> document = report.Render();
    EXPECT_TRUE(report.Warnings().empty());
    ExpectDumpMatches(*document, "subreport_grows");

    // Invoice 1: two rows below the column header, then the totals block 1 mm below them as the
    // template has it below the subreport's box (and its text 1 mm inside the block).
    const TextRun* lapis = FindRun(*document, 0, "Lápis");
    const TextRun* total = FindRun(*document, 0, "10,00");
    ASSERT_NE(lapis, nullptr);
    ASSERT_NE(total, nullptr);
    EXPECT_NEAR(total->box.y - lapis->box.Bottom(), 2 * Mm, 0.01);

    // Invoice 2: forty rows go on over pages, each page's part under the column header again.
    EXPECT_EQ(CountRuns(*document, "Produto 40"), 1);
    EXPECT_GE(document->PageCount(), 2u);
    std::size_t pageOfLast = 0;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        if (FindRun(*document, page, "Produto 40") != nullptr) {
            pageOfLast = page;
        }
    }
    ASSERT_GT(pageOfLast, 0u);
    const TextRun* header = FindRun(*document, pageOfLast, "PRODUTO");
    const TextRun* first = nullptr;
    for (const TextRun* run : TextRuns(*document, pageOfLast)) {
        if (run->text.starts_with("Produto ")) {
            first = run;
            break;
        }
    }
    ASSERT_NE(header, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->box.y, header->box.Bottom(), 0.01);
    EXPECT_NEAR(header->box.y, (5 + 8) * Mm, 0.01);
    const TextRun* last = FindRun(*document, pageOfLast, "Produto 40");
    const TextRun* bigTotal = FindRun(*document, pageOfLast, "400,00");
    ASSERT_NE(bigTotal, nullptr);
    EXPECT_NEAR(bigTotal->box.y - last->box.Bottom(), 2 * Mm, 0.01);
    // The page header shows the invoice its page belongs to.
    EXPECT_NE(FindRun(*document, pageOfLast, "Nota 2 — Bruno"), nullptr);

    // Invoice 3 has no items: its totals stay where the template put them.
    std::size_t lastPage = document->PageCount() - 1;
    const TextRun* number3 = FindRun(*document, lastPage, "3");
    const TextRun* total3 = FindRun(*document, lastPage, "0,00");
    ASSERT_NE(number3, nullptr);
    ASSERT_NE(total3, nullptr);
    EXPECT_NEAR(total3->box.y - number3->box.y, 13 * Mm, 0.01);
    // The main cursor is back where it was.
    EXPECT_EQ(data.notes->RecNo(), 1);
}

TEST(LayoutSubreportTest, FillsFourColumnsAcrossOrDownWithTheTitlesInEach) {
    auto notes = MakeDataset("Dados", {"nNF"}, {{"000000001"}});
    std::vector<std::vector<std::string>> bills;
    for (int bill = 1; bill <= 10; ++bill) {
        bills.push_back({"000000001", "DUP-" + std::to_string(bill),
                         "10/0" + std::to_string(bill % 9 + 1) + "/2024",
                         std::to_string(bill * 100) + ",00"});
    }
    auto billing = MakeDataset("DadosCobranca",
                               {"nNF", "NumDuplicata", "DtVencimento", "ValorDuplicata"}, bills);
    billing->SetMasterLink(*notes, "nNF", "nNF");
    notes->First();
    Report report;
    report.LoadTemplate(TemplatesFolder() + "four_columns.rtm");
    report.BindPipeline("Dados", *notes);
    report.BindPipeline("DadosCobranca", *billing);
    std::shared_ptr<const Document> document = report.Render();
    ASSERT_EQ(document->PageCount(), 1u);
    ExpectDumpMatches(*document, "four_columns");

    double left = 10 * Mm;
    double step = 48 * Mm;
    auto runsNamed = [&](const std::string& text) {
        std::vector<const TextRun*> runs;
        for (const TextRun* run : TextRuns(*document, 0)) {
            if (run->text == text) {
                runs.push_back(run);
            }
        }
        return runs;
    };
    // Across: four columns with titles; DUP-5 starts the second row of the first column.
    std::vector<const TextRun*> titles = runsNamed("Número");
    ASSERT_EQ(titles.size(), 4u + 4u);
    for (int column = 0; column < 4; ++column) {
        EXPECT_NEAR(titles[static_cast<std::size_t>(column)]->box.x, left + column * step, 0.01);
    }
    std::vector<const TextRun*> five = runsNamed("DUP-5");
    std::vector<const TextRun*> one = runsNamed("DUP-1");
    ASSERT_EQ(five.size(), 2u);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NEAR(five[0]->box.x, left, 0.01);
    EXPECT_NEAR(five[0]->box.y, one[0]->box.Bottom(), 0.01);
    std::vector<const TextRun*> two = runsNamed("DUP-2");
    EXPECT_NEAR(two[0]->box.x, left + step, 0.01);
    // The block after it moved down by the subreport's growth, keeping the template's 2 mm.
    const TextRun* after = FindRun(*document, 0, "CÁLCULO DO IMPOSTO");
    const TextRun* ten = runsNamed("DUP-10")[0];
    ASSERT_NE(after, nullptr);
    EXPECT_NEAR(after->box.y - ten->box.Bottom(), 2 * Mm, 0.01);
    // Down then across: columns balanced at three rows, DUP-4 heads the second column.
    std::vector<const TextRun*> four = runsNamed("DUP-4");
    ASSERT_EQ(four.size(), 2u);
    EXPECT_NEAR(four[1]->box.x, left + step, 0.01);
    EXPECT_NEAR(four[1]->box.y, one[1]->box.y, 0.01);
    EXPECT_NEAR(runsNamed("DUP-10")[1]->box.x, left + 3 * step, 0.01);
}

// A detail band with a condition prints no row, and leaves no gap, for a record where the
// condition composes to nothing.
TEST(LayoutSubreportTest, RowsPrintOnlyWhereTheirConditionHolds) {
    auto notes = MakeDataset("Notas", {"Numero", "Cliente", "Total"}, {{"1", "Ana", "10,00"}});
    auto items = MakeDataset("Itens", {"Numero", "Produto", "Qtde"},
                             {{"1", "Caneta", "4"}, {"1", "", ""}, {"1", "Lápis", "6"}});
    items->SetMasterLink(*notes, "Numero", "Numero");
    notes->First();
    Report report;
    report.LoadTemplate(TemplatesFolder() + "subreport_grows.rtm");
    ReportTemplate conditional = report.Template();
    conditional.FindElement("subItens")->subreport->detail.printWhen = "{Produto}{Qtde}";
    report.SetTemplate(std::move(conditional));
    report.BindPipeline("Notas", *notes);
    report.BindPipeline("Itens", *items);
    std::shared_ptr<const Document> document = report.Render();
    const TextRun* pen = FindRun(*document, 0, "Caneta");
    const TextRun* pencil = FindRun(*document, 0, "Lápis");
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(pencil, nullptr);
    EXPECT_NEAR(pencil->box.y - pen->box.y, 4 * Mm, 0.01);
}

}  // namespace
}  // namespace trevolan::report
