/*
 * Renders the danfe_shape template over generated invoice data and checks the layout of the pages.
 * The fixture's Render builds the data, loads the template, binds the data and renders, and it
 * expects no warnings. The tests then search the pages for text runs and drawn items. They check
 * that content stays inside the printable area without overlap, and that items run in order across
 * pages with per-invoice page numbers. They also check that tax blocks move down as bills are
 * added, and that a tall item row splits across pages with its column rules following.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/danfe_shape_data.h"
#include "report/report.h"
#include "report/report_fixtures.h"

namespace trevolan::report {
namespace {

using testing::DanfeShapeData;
using testing::ExpectDumpMatches;
using testing::FindRun;
using testing::MakeDanfeShapeData;
using testing::TemplatesFolder;
using testing::TextRuns;

// Multiplying a length in millimetres by Mm gives points.
constexpr double Mm = PointsPerMillimetre;

// Texts, pictures and bar codes: the items that must never cover one another.
std::vector<std::pair<PageBox, std::string>> ContentBoxes(const Page& page) {
    // Lines and rectangles are skipped, so only texts, pictures and bar codes are compared. Each
    // box keeps its Dump text, which names the item in failure messages.
    std::vector<std::pair<PageBox, std::string>> boxes;
    for (const DisplayItem& item : page.items) {
        if (std::holds_alternative<Line>(item) || std::holds_alternative<Rectangle>(item)) {
            continue;
        }
        boxes.emplace_back(Bounds(item), Dump(item));
    }
    return boxes;
}

class LayoutDanfeTest : public ::testing::Test {
protected:
    // The order matters: the data must exist before Bind, and the template must be loaded before
    // the data is bound to it.
    std::shared_ptr<const Document> Render(const std::vector<int>& items, int bills) {
        data_ = MakeDanfeShapeData(items, bills);
        report_.LoadTemplate(TemplatesFolder() + "danfe_shape.rtm");
        data_.Bind(report_);
        std::shared_ptr<const Document> document = report_.Render();
        // gtest evaluates the streamed message only when the expectation fails, so front() is
        // never called on an empty list.
        EXPECT_TRUE(report_.Warnings().empty()) << report_.Warnings().front();
        return document;
    }

    DanfeShapeData data_;
    Report report_;
};

TEST_F(LayoutDanfeTest, RendersInvoicesOverPagesWithoutOverlappingElements) {
    // Two invoices, one of 60 items and one of a single item. The checks below expect the second
    // invoice to fill only the last page.
    std::shared_ptr<const Document> document = Render({60, 1}, 9);
    ExpectDumpMatches(*document, "danfe_shape");
    ASSERT_GE(document->PageCount(), 3u);

    // A4, 210 × 297 mm, less a 6.35 mm margin on every side.
    PageBox printable{6.35 * Mm, 6.35 * Mm, (210 - 2 * 6.35) * Mm, (297 - 2 * 6.35) * Mm};
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        std::vector<std::pair<PageBox, std::string>> boxes = ContentBoxes(document->Pages()[page]);
        for (std::size_t first = 0; first < boxes.size(); ++first) {
            const PageBox& box = boxes[first].first;
            EXPECT_GE(box.x, printable.x - 0.01) << boxes[first].second;
            EXPECT_GE(box.y, printable.y - 0.01) << boxes[first].second;
            EXPECT_LE(box.Right(), printable.Right() + 0.01) << boxes[first].second;
            EXPECT_LE(box.Bottom(), printable.Bottom() + 0.01) << boxes[first].second;
            for (std::size_t second = first + 1; second < boxes.size(); ++second) {
                PageBox inner = boxes[second].first;
                // Shrinking the second box by 0.01 on each side lets boxes that only share an edge
                // pass. For example, y ranges 0–10 and 10–20 become 0–10 and 10.01–19.99, which do
                // not intersect.
                inner = {inner.x + 0.01, inner.y + 0.01, inner.width - 0.02, inner.height - 0.02};
                EXPECT_FALSE(box.Intersects(inner))
                    << "page " << page + 1 << ":\n  " << boxes[first].second << "\n  "
                    << boxes[second].second;
            }
        }
    }

    // Every item printed once, in order, over the first invoice's pages.
    std::size_t firstInvoicePages = document->PageCount() - 1;
    // Each "PRD-" run must be the next number in sequence. Ending at 61 proves that all 60 items
    // appeared exactly once and in order.
    int nextItem = 1;
    for (std::size_t page = 0; page < firstInvoicePages; ++page) {
        for (const TextRun* run : TextRuns(*document, page)) {
            if (run->text.starts_with("PRD-")) {
                EXPECT_EQ(run->text, "PRD-" + std::to_string(1000 + nextItem));
                ++nextItem;
            }
        }
        // The sheet text is the page's number within the first invoice over that invoice's page
        // count, e.g. "2/3".
        std::string folha = std::to_string(page + 1) + "/" + std::to_string(firstInvoicePages);
        EXPECT_NE(FindRun(*document, page, folha), nullptr) << folha;
        EXPECT_NE(FindRun(*document, page, "DESCRIÇÃO DO PRODUTO/SERVIÇO"), nullptr) << page;
        EXPECT_NE(FindRun(*document, page, "000.001.000"), nullptr) << page;
    }
    EXPECT_EQ(nextItem, 61);
    std::size_t last = document->PageCount() - 1;
    // The last page holds the second invoice alone: one sheet, its own number and its single item
    // PRD-1001.
    EXPECT_NE(FindRun(*document, last, "1/1"), nullptr);
    EXPECT_NE(FindRun(*document, last, "000.001.001"), nullptr);
    EXPECT_NE(FindRun(*document, last, "PRD-1001"), nullptr);

    // Details reached through two links: the batches and the vehicle of the items.
    EXPECT_NE(FindRun(*document, 0, "Lote L4-2 Qtd 1,000 Fab 01/01/2024 Val 01/01/2026 PMC 12,00"),
              nullptr);
    EXPECT_NE(FindRun(*document, 0, "9BWZZZ377VT004251"), nullptr);
    EXPECT_NE(FindRun(*document, 0, "12.345.678/0001-95"), nullptr);
    EXPECT_NE(FindRun(*document, 0, "000/9"), nullptr);

    ASSERT_FALSE(document->Outline().empty());
    EXPECT_EQ(document->Outline().front(), (OutlineEntry{"NF-e 000001000", 0, 0}));
}

TEST_F(LayoutDanfeTest, MovesTheTaxBlocksDownAsTheBillsGrow) {
    // A missing heading gives -1, so the differences below fail instead of the lambda crashing.
    auto taxTop = [&](int bills) {
        std::shared_ptr<const Document> document = Render({1}, bills);
        const TextRun* run = FindRun(*document, 0, "CÁLCULO DO IMPOSTO");
        return run != nullptr ? run->box.y : -1.0;
    };
    double none = taxTop(0);
    double four = taxTop(4);
    double nine = taxTop(9);
    // A row of four bills fits the subreport's box; each further row moves the blocks 3 mm.
    EXPECT_NEAR(four - none, 0, 0.01);
    // Four bills make one row, and nine make three. The two extra rows move the blocks down by 2 ×
    // 3 mm.
    EXPECT_NEAR(nine - four, 2 * 3 * Mm, 0.01);
}

TEST_F(LayoutDanfeTest, AnItemRowSplitsInsideTheItemsAndItsRulesFollowOnTheNextPage) {
    // This test does not use Render, because one item must be edited between building the data and
    // binding it.
    data_ = MakeDanfeShapeData({30}, 0);
    std::string description;
    // The notes text has 900 words, "termo1 termo2 …", far too tall for one page.
    for (int word = 1; word <= 900; ++word) {
        description += "termo" + std::to_string(word) + (word < 900 ? " " : "");
    }
    Dataset& items = *data_.itens;
    // Record 20 is the item printed as PRD-1020.
    items.SetRecNo(20);
    items.Edit();
    // The notes are a long text field; the description is cut at 255 characters.
    items.SetFieldValue("ItemObs", description);
    items.Post();
    // Puts the header dataset back on its first record before the report reads it.
    data_.dados->First();
    report_.LoadTemplate(TemplatesFolder() + "danfe_shape.rtm");
    data_.Bind(report_);
    std::shared_ptr<const Document> document = report_.Render();
    std::string joined;
    std::vector<std::size_t> pagesWithNotes;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        for (const TextRun* run : TextRuns(*document, page)) {
            if (run->text.starts_with("termo")) {
                joined += run->text;
                pagesWithNotes.push_back(page);
            }
        }
    }
    // The pieces on all pages, joined in page order, must give back the whole notes text, with
    // nothing lost or repeated.
    EXPECT_EQ(joined, description);
    ASSERT_GE(pagesWithNotes.size(), 2u);
    std::size_t first = pagesWithNotes.front();
    EXPECT_NE(FindRun(*document, first, "PRD-1020"), nullptr);
    std::size_t pageOfNextItem = 0;
    for (std::size_t page = 0; page < document->PageCount(); ++page) {
        if (FindRun(*document, page, "PRD-1021") != nullptr) {
            pageOfNextItem = page;
        }
    }
    // The following item must not be printed above any piece of the split row.
    EXPECT_GE(pageOfNextItem, pagesWithNotes.back());

    // On the next page the row goes on right under the repeated item titles, with the column
    // rules beside it from there to the end of its piece.
    std::size_t next = first + 1;
    EXPECT_EQ(FindRun(*document, next, "PRD-1020"), nullptr);
    EXPECT_NE(FindRun(*document, next, "DESCRIÇÃO DO PRODUTO/SERVIÇO"), nullptr);
    const TextRun* continued = nullptr;
    for (const TextRun* run : TextRuns(*document, next)) {
        if (run->text.starts_with("termo")) {
            continued = run;
        }
    }
    ASSERT_NE(continued, nullptr);
    // The expected top is the page margin plus the heights above the continued row on the next
    // page.
    double rowTop = (6.35 + 70.9 + 10) * Mm;
    EXPECT_NEAR(continued->box.y, rowTop, 0.01);
    int rules = 0;
    for (const DisplayItem& item : document->Pages()[next].items) {
        const auto* line = std::get_if<Line>(&item);
        // A vertical line whose top is at the row's top counts as a column rule. Each rule must
        // reach at least to the bottom of the continued text.
        if (line != nullptr && line->from.x == line->to.x &&
            std::abs(line->from.y - rowTop) < 0.01) {
            ++rules;
            EXPECT_GE(line->to.y, continued->box.Bottom() - 0.01);
        }
    }
    EXPECT_EQ(rules, 15);
}

}  // namespace
}  // namespace trevolan::report
