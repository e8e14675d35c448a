/*
 * Renders report templates against in-memory datasets and checks how the layout breaks content
 * across pages: a long memo split at its lines, one-line rows moved whole, multi-line rows kept
 * intact, master-detail groups that restart page numbering, and field groups kept together. Each
 * test builds datasets with MakeDataset, loads a template, binds each dataset by pipeline name and
 * renders once. It then inspects the Document's pages through FindRun, TextRuns and item bounds.
 * Several tests also compare the whole document with a stored dump through ExpectDumpMatches, so a
 * layout change shows up there as well as in the targeted checks.
 */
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

// Multiplies millimetre distances into Document points, so (5 + 8) * Mm is 13 mm expressed in
// points.
constexpr double Mm = PointsPerMillimetre;

// Builds 160 words, palavra1 to palavra160, with one space between words and none after the last,
// long enough to need several pages. The join check below passes only if every printed piece
// starts with "palavra" and the pieces, laid end to end, give back exactly these spaces.
std::string LongDescription() {
    std::string text;
    for (int word = 1; word <= 160; ++word) {
        text += "palavra" + std::to_string(word) + (word < 160 ? " " : "");
    }
    return text;
}

// Returns, in display order, the lines of one page whose ends share exactly the same x; horizontal
// and sloped lines are skipped. The caller must pass an existing page, since Pages()[page] is
// indexed directly.
std::vector<const Line*> VerticalLines(const Document& document, std::size_t page) {
    std::vector<const Line*> lines;
    for (const DisplayItem& item : document.Pages()[page].items) {
        if (const auto* line = std::get_if<Line>(&item); line && line->from.x == line->to.x) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(LayoutPaginationTest, LongMemoSplitsAtLinesAndItsRulesFollowEveryPiece) {
    std::string description = LongDescription();
    auto items = MakeDataset("Itens", {"Codigo", "Descricao", "Obs", "Valor"},
                             {{"001", "Parafuso sextavado", "", "1,00"},
                              {"002", description, "lote 7", "2.345,67"},
                              {"003", "Porca", "", "0,50"}});
    Report report;
    report.LoadTemplate(TemplatesFolder() + "memo_split.rtm");
    report.BindPipeline("itens", *items);
    std::shared_ptr<const Document> document = report.Render();
    // No warnings, and the 160-word description must spill over at least two page breaks.
    EXPECT_TRUE(report.Warnings().empty());
    ASSERT_GE(document->PageCount(), 3u);
    ExpectDumpMatches(*document, "memo_split");

    // The pieces of the description, page after page, give back the whole text.
    std::string joined;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        // Runs are read page by page and in display order, so the pieces join in reading order
        // only if each page emits them top to bottom.
        for (const TextRun* run : TextRuns(*document, page)) {
            if (run->text.starts_with("palavra")) {
                joined += run->text;
            }
        }
    }
    EXPECT_EQ(joined, description);

    // bodyTop is 13 mm and bodyBottom is 69 mm, both in points. Every item whose top falls in that
    // band, with 0.5 pt slack at the top, must end by bodyBottom, so nothing drawn in the body
    // runs past it.
    double bodyTop = (5 + 8) * Mm;
    double bodyBottom = (80 - 5 - 6) * Mm;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        // Each page must carry its own number over the final page count, e.g. "FOLHA 2/3" on the
        // second of three pages.
        std::string folha =
            "FOLHA " + std::to_string(page + 1) + "/" + std::to_string(document->PageCount());
        EXPECT_NE(FindRun(*document, page, folha), nullptr) << folha;
        for (const DisplayItem& item : document->Pages()[page].items) {
            PageBox box = Bounds(item);
            if (box.y >= bodyTop - 0.5 && box.y < bodyBottom) {
                EXPECT_LE(box.Bottom(), bodyBottom + 0.5) << Dump(item);
            }
        }
    }
    // On a continuation page the column rules start at the top of the body and reach as far as
    // the piece of the row goes.
    std::vector<const Line*> rules = VerticalLines(*document, 1);
    // Exactly two vertical rules on the second page. The first must start at bodyTop, run more
    // than 100 pt down and end where the second ends, so both rules stretch to the same bottom.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_NEAR(rules[0]->from.y, bodyTop, 0.01);
    EXPECT_GT(rules[0]->to.y, bodyTop + 100);
    EXPECT_NEAR(rules[0]->to.y, rules[1]->to.y, 0.01);
    // The notes follow the end of the description, and the next row follows both.
    std::size_t last = document->PageCount() - 1;
    // Both runs are looked for on the last page only. The notes cell must therefore print with the
    // description's final piece rather than on the row's first page, and the next row's code must
    // not start above the bottom of the notes.
    const TextRun* notes = FindRun(*document, last, "lote 7");
    const TextRun* nextCode = FindRun(*document, last, "003");
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(nextCode, nullptr);
    EXPECT_GE(nextCode->box.y, notes->box.Bottom() - 0.01);
}

// Thirty single-line rows must fill exactly three pages. Counting runs that start with "Item "
// finds each row once, so no row is lost or printed twice at a break. The 15th row lying on the
// second page shows the first page holds at most 14 rows.
TEST(LayoutPaginationTest, RowsThatDoNotFitMoveWholeToTheNextPage) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 1; row <= 30; ++row) {
        rows.push_back({std::to_string(row), "Item " + std::to_string(row), "", "1,00"});
    }
    auto items = MakeDataset("Itens", {"Codigo", "Descricao", "Obs", "Valor"}, rows);
    Report report;
    report.LoadTemplate(TemplatesFolder() + "memo_split.rtm");
    report.BindPipeline("Itens", *items);
    std::shared_ptr<const Document> document = report.Render();
    ASSERT_EQ(document->PageCount(), 3u);
    int codes = 0;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        for (const TextRun* run : TextRuns(*document, page)) {
            codes += run->text.starts_with("Item ") ? 1 : 0;
        }
    }
    EXPECT_EQ(codes, 30);
    EXPECT_NE(FindRun(*document, 1, "Item 15"), nullptr);
    EXPECT_EQ(FindRun(*document, 0, "Item 15"), nullptr);
}

// Rows of three lines: the one that meets the foot of a page goes whole to the next page, so
// a code never parts from the lines of its description.
TEST(LayoutPaginationTest, RowsThatFitAPageAreNeverCut) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 1; row <= 12; ++row) {
        std::string code = std::to_string(row);
        rows.push_back({code, "Linha um " + code + "\nLinha dois\nLinha tres " + code, "", "1,00"});
    }
    auto items = MakeDataset("Itens", {"Codigo", "Descricao", "Obs", "Valor"}, rows);
    Report report;
    report.LoadTemplate(TemplatesFolder() + "memo_split.rtm");
    report.BindPipeline("Itens", *items);
    std::shared_ptr<const Document> document = report.Render();
    ASSERT_GE(document->PageCount(), 2u);
    int descriptions = 0;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        for (const TextRun* run : TextRuns(*document, page)) {
            if (!run->text.starts_with("Linha um ")) {
                continue;
            }
            ++descriptions;
            // Recovers the code after the nine-character "Linha um " prefix. For "Linha um
            // 7\nLinha dois\nLinha tres 7", find('\n') is 10 and substr(9, 1) gives "7". The run
            // must end with the matching third line and share its page with the code, so each
            // three-line description prints as one run.
            std::string code = run->text.substr(9, run->text.find('\n') - 9);
            EXPECT_TRUE(run->text.ends_with("Linha tres " + code)) << run->text;
            EXPECT_NE(FindRun(*document, page, code), nullptr) << code;
        }
    }
    // Twelve first lines found means no description was dropped or split into a second run
    // starting with "Linha um ".
    EXPECT_EQ(descriptions, 12);
}

TEST(LayoutPaginationTest, GroupsStartPagesWithTheirOwnNumbersAndPageContext) {
    auto notes = MakeDataset("Dados", {"nNF", "Destinatario"},
                             {{"101", "Ana"}, {"102", "Bruno"}, {"103", "Carla"}});
    std::vector<std::vector<std::string>> rows{
        {"101", "Caneta"}, {"101", "Lápis"}, {"101", "Borracha"}};
    for (int item = 1; item <= 30; ++item) {
        rows.push_back({"102", "Produto " + std::to_string(item)});
    }
    rows.push_back({"103", "Caderno"});
    auto items = MakeDataset("DadosItens", {"nNF", "ItemDescricao"}, rows);
    // Links each item to its invoice by nNF, giving 3 items, then 30, then 1. First() puts the
    // master cursor on the first record before rendering.
    items->SetMasterLink(*notes, "nNF", "nNF");
    notes->First();
    Report report;
    report.LoadTemplate(TemplatesFolder() + "group_pages.rtm");
    report.BindPipeline("Dados", *notes);
    report.BindPipeline("DadosItens", *items);
    std::shared_ptr<const Document> document = report.Render();
    ExpectDumpMatches(*document, "group_pages");

    // Invoice 102 takes three pages, the others one each.
    struct PageExpectation {
        const char* invoice;
        const char* folha;
        const char* total;
    };
    const PageExpectation pages[] = {{"NF-e 101", "FOLHA 1/1", "1 de 5"},
                                     {"NF-e 102", "FOLHA 1/3", "2 de 5"},
                                     {"NF-e 102", "FOLHA 2/3", "3 de 5"},
                                     {"NF-e 102", "FOLHA 3/3", "4 de 5"},
                                     {"NF-e 103", "FOLHA 1/1", "5 de 5"}};
    ASSERT_EQ(document->PageCount(), std::size(pages));
    for (std::size_t page = 0; page < std::size(pages); ++page) {
        EXPECT_NE(FindRun(*document, page, pages[page].invoice), nullptr) << page;
        EXPECT_NE(FindRun(*document, page, pages[page].folha), nullptr) << page;
        EXPECT_NE(FindRun(*document, page, pages[page].total), nullptr) << page;
        // invoice + 5 skips the five characters of "NF-e ", so "NF-e 102" gives the footer "Rodapé
        // da nota 102".
        std::string footer = std::string("Rodapé da nota ") + (pages[page].invoice + 5);
        EXPECT_NE(FindRun(*document, page, footer), nullptr) << page;
        // The item titles head every page of the items.
        const TextRun* titles = FindRun(*document, page, "DESCRIÇÃO DO PRODUTO/SERVIÇO");
        ASSERT_NE(titles, nullptr) << page;
    }
    // On continuation pages the titles come right under the page header.
    EXPECT_NEAR(FindRun(*document, 2, "DESCRIÇÃO DO PRODUTO/SERVIÇO")->box.y, (5 + 10) * Mm, 0.01);
    // Invoice 102's closing text appears only on its last page, index 3.
    EXPECT_NE(FindRun(*document, 3, "Fim da nota 102"), nullptr);

    // Each invoice's entry points at its first page and is followed by one entry per page of that
    // invoice, numbered from 1 within the invoice, matching the FOLHA checks above.
    std::vector<OutlineEntry> expected{
        {"NF-e 101", 0, 0}, {"Página 1", 0, 1}, {"NF-e 102", 1, 0}, {"Página 1", 1, 1},
        {"Página 2", 2, 1}, {"Página 3", 3, 1}, {"NF-e 103", 4, 0}, {"Página 1", 4, 1},
    };
    EXPECT_EQ(document->Outline(), expected);
}

TEST(LayoutPaginationTest, FieldGroupsBreakOnChangesAndKeepTogether) {
    auto clients = MakeDataset("Clientes", {"UF", "Nome"},
                               {{"SP", "Ana"},
                                {"SP", "Bia"},
                                {"RJ", "Caio"},
                                {"RJ", "Davi"},
                                {"RJ", "Edu"},
                                {"RJ", "Fabi"},
                                {"RJ", "Gil"}});
    Report report;
    report.LoadTemplate(TemplatesFolder() + "field_groups.rtm");
    report.BindPipeline("Clientes", *clients);
    std::shared_ptr<const Document> document = report.Render();
    ExpectDumpMatches(*document, "field_groups");
    ASSERT_EQ(document->PageCount(), 2u);
    // "último: Bia" on the first page shows the SP group's closing band ends there.
    EXPECT_NE(FindRun(*document, 0, "último: Bia"), nullptr);
    // Seven bands of the second state do not fit below the first state's four: they start the
    // next page together.
    EXPECT_EQ(FindRun(*document, 0, "UF RJ"), nullptr);
    const TextRun* rio = FindRun(*document, 1, "UF RJ");
    ASSERT_NE(rio, nullptr);
    // RJ's header 5 mm from the top means it opens page two with nothing printed before it.
    EXPECT_NEAR(rio->box.y, 5 * Mm, 0.01);
    EXPECT_NE(FindRun(*document, 1, "último: Gil"), nullptr);
    // The last client and "FIM" share the final page.
    EXPECT_NE(FindRun(*document, 1, "FIM"), nullptr);
}

}  // namespace
}  // namespace trevolan::report
