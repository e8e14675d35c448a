/*
 * Tests the layout decision rules directly on small numeric inputs, without rendering a template.
 * Several tests are tables of named cases fed to one static function, each compared with the
 * expected action or number. The case name is streamed into every failure. Helpers build CutItem
 * values for the band-cut tests: memos that can be cut between lines, rigid items, and rules that
 * follow the band. The remaining tests cover the forced cut and cut plan, column placement and
 * natural height, shift resolution, page numbering with its format strings, and parsing of
 * composite texts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "report/layout/layout_band_cut.h"
#include "report/layout/layout_column_fill.h"
#include "report/layout/layout_page_break.h"
#include "report/layout/layout_page_numbers.h"
#include "report/layout/layout_row_break.h"
#include "report/layout/layout_shrink_to_fit.h"
#include "report/layout/layout_shift.h"
#include "report/layout/layout_text_pattern.h"

namespace trevolan::report {
namespace {

struct PageBreakCase {
    const char* name;
    PageBreakQuery query;
    PageBreakAction expected;
};

TEST(PageBreakRuleTest, DecidesBetweenPlacingSplittingAndMovingOn) {
    // Read through the case names: a band no taller than the space left is placed. A taller one
    // with a non-zero third value is split there. With zero it moves to a new page, unless the
    // page is already empty, where it is split by force.
    const PageBreakCase cases[] = {
        {"fits", {100, 120, 0, false}, PageBreakAction::Place},
        {"fits exactly", {100, 100, 0, false}, PageBreakAction::Place},
        {"cut at a line boundary", {100, 60, 55, false}, PageBreakAction::Split},
        {"cut on an empty page", {900, 700, 690, true}, PageBreakAction::Split},
        {"no boundary fits: next page", {100, 60, 0, false}, PageBreakAction::NewPage},
        {"nothing fits on an empty page", {900, 700, 0, true}, PageBreakAction::ForceSplit},
    };
    for (const PageBreakCase& testCase : cases) {
        EXPECT_EQ(PageBreakRule::Decide(testCase.query), testCase.expected) << testCase.name;
    }
}

struct RowBreakCase {
    const char* name;
    RowBreakQuery query;
    RowBreakAction expected;
};

TEST(RowBreakRuleTest, CutsOnlyRowsTallerThanANewPage) {
    // A row that fits is placed. Otherwise it moves whole to the next page when it is no taller
    // than a new page (500 moves, 640 splits), even if that leaves space unused. It is split even
    // at the top of a page.
    const RowBreakCase cases[] = {
        {"fits", {30, 40, 500}, RowBreakAction::Place},
        {"fits exactly", {40, 40, 500}, RowBreakAction::Place},
        {"three lines at the foot of a page", {30, 12, 500}, RowBreakAction::MoveWhole},
        {"as tall as a new page", {500, 12, 500}, RowBreakAction::MoveWhole},
        {"taller than a new page", {640, 12, 500}, RowBreakAction::Split},
        {"taller than a new page, at its top", {640, 500, 500}, RowBreakAction::Split},
    };
    for (const RowBreakCase& testCase : cases) {
        EXPECT_EQ(RowBreakRule::Decide(testCase.query), testCase.expected) << testCase.name;
    }
}

struct ShrinkCase {
    const char* name;
    double size;
    double lineLength;
    // Width of the text at one point.
    double widthPerPoint;
    double expected;
};

TEST(ShrinkToFitTest, FindsTheLargestSizeThatFitsAboveTheFloor) {
    // The text is `widthPerPoint` wide per point of size. With 7.9, the size 40 / 7.9 ≈ 5.06 gives
    // 5.0 in tenths, since 5.1 would be 40.29 wide. With 20 the fit would be 2 points, so the
    // floor wins. A size already under the floor is kept.
    const ShrinkCase cases[] = {
        {"fits", 6, 40, 6, 6},
        {"fits exactly", 6, 36, 6, 6},
        {"shrinks in tenths of a point", 6, 40, 8, 5},
        {"shrinks below a tenth's step", 6, 40, 7.9, 5},
        {"stops at the floor", 6, 40, 20, ShrinkToFit::FloorPoints},
        {"a size under the floor stays", 3, 10, 20, 3},
        {"an empty text", 6, 40, 0, 6},
    };
    for (const ShrinkCase& testCase : cases) {
        double size = ShrinkToFit::Size(testCase.size, testCase.lineLength,
                                        [&](double points) { return points * testCase.widthPerPoint; });
        EXPECT_DOUBLE_EQ(size, testCase.expected) << testCase.name;
    }
}

// A memo of lines of the given height, starting at top.
CutItem Memo(double top, int lines, double lineHeight) {
    CutItem item;
    item.top = top;
    item.height = lines * lineHeight;
    item.role = CutRole::Splittable;
    // Returns the height of the whole lines that fit. The 1e-9 keeps a cut that lands exactly on a
    // line boundary from losing a line to rounding. For example, 0.3 / 0.1 comes out as 2.9999…
    // and would truncate to 2.
    item.largestCut = [lines, lineHeight](double available) {
        int fit = std::min(lines, static_cast<int>((available + 1e-9) / lineHeight));
        return fit * lineHeight;
    };
    // The smallest cut a memo allows is one line.
    item.firstCut = lineHeight;
    return item;
}

// A rigid item has no cut function and no first cut, so it can only go whole.
CutItem Rigid(double top, double height) { return {top, height, CutRole::Rigid, {}, 0}; }

CutItem Rule(double top, double height) { return {top, height, CutRole::FollowsBand, {}, 0}; }

struct BandCutCase {
    const char* name;
    std::vector<CutItem> items;
    double available;
    double expectedCut;
};

TEST(BandCutTest, FindsTheLowestCutThatKeepsRigidItemsWhole) {
    // "Rigid item below": the item spanning 30–50 crosses 40, so the cut rises to its top, 30.
    // "First line does not fit": the memo's first line would end at 30, past 25, so the cut is at
    // its top, 20. In the last case, a cut at 0.5 would leave only a rule above it, so it falls to
    // 0.
    const BandCutCase cases[] = {
        {"memo cut at its last whole line", {Rigid(0, 10), Memo(0, 10, 10)}, 45, 45},
        {"rigid item below moves on", {Rigid(0, 10), Rigid(30, 20)}, 40, 30},
        {"rigid item at the top does not fit", {Rigid(0, 50)}, 40, 0},
        {"memo whose first line does not fit", {Rigid(0, 5), Memo(20, 5, 10)}, 25, 20},
        {"rules never decide", {Rule(0, 100), Memo(0, 10, 10)}, 35, 35},
        {"a rigid item cut lowers the cut under the memo too",
         {Memo(0, 10, 10), Rigid(25, 30)},
         40,
         25},
        {"only rules would stay above the cut", {Rule(0, 20), Rigid(0.5, 10)}, 5, 0},
    };
    for (const BandCutCase& testCase : cases) {
        EXPECT_DOUBLE_EQ(BandCut::Find(testCase.items, testCase.available), testCase.expectedCut)
            << testCase.name;
    }
}

TEST(BandCutTest, ForcedCutTakesTheTopmostItemWhole_OrItsFirstLine) {
    // A rigid item at the top is taken whole at 50, even though only 40 is available. With a memo
    // of 50-point lines at the top, the cut is the memo's first line, 50.
    EXPECT_DOUBLE_EQ(BandCut::Forced({Rigid(0, 50), Rigid(60, 5)}, 40), 50);
    EXPECT_DOUBLE_EQ(BandCut::Forced({Memo(0, 5, 50), Rigid(0, 60)}, 40), 50);
    EXPECT_DOUBLE_EQ(BandCut::Forced({Memo(0, 10, 10)}, 45), 45);
}

TEST(BandCutTest, PlanSharesItemsOutAndStartsTheRestAtItsFirstContent) {
    // A row: code (rigid), description memo of 10 lines, notes below the memo, column rules.
    std::vector<CutItem> row{Rigid(0, 10), Memo(0, 10, 10), Rigid(100, 10), Rule(0, 110)};
    // With 45 available, four of the memo's 10-point lines fit, so it is cut at 40 and lives on
    // both sides. The code at 0–10 stays in the piece, the notes at 100 go to the rest, and the
    // rule follows both. The piece ends and the rest starts at 40.
    CutPlan plan = BandCut::Plan(row, 45);
    ASSERT_EQ(plan.placements.size(), 4u);
    EXPECT_EQ(plan.placements[0].side, CutSide::Piece);
    EXPECT_EQ(plan.placements[1].side, CutSide::Both);
    EXPECT_DOUBLE_EQ(plan.placements[1].cutAt, 40);
    EXPECT_EQ(plan.placements[2].side, CutSide::Rest);
    EXPECT_EQ(plan.placements[3].side, CutSide::Both);
    EXPECT_DOUBLE_EQ(plan.pieceHeight, 40);
    EXPECT_DOUBLE_EQ(plan.restOrigin, 40);
    EXPECT_TRUE(plan.hasRest);

    // When everything fits, there is no rest, and the rule goes only to the piece.
    CutPlan whole = BandCut::Plan({Rigid(0, 10), Rule(0, 10)}, 20);
    EXPECT_FALSE(whole.hasRest);
    EXPECT_EQ(whole.placements[1].side, CutSide::Piece);
}

struct ColumnCase {
    const char* name;
    std::vector<double> heights;
    std::size_t first;
    int columns;
    double header;
    double available;
    ColumnOrder order;
    std::size_t expectedNext;
    double expectedHeight;
    int expectedColumns;
};

TEST(ColumnFillTest, FillsRowsAcrossOrColumnsDown) {
    // In the first case, the header of 3, the first row's tallest 5 and the second row's tallest 7
    // give 15. With 12 available, the second row would reach 15, so filling stops after item 4 at
    // height 8. From item 4, the two items form one row: 3 + 7 = 10, using two columns. Going
    // down, 15 holds three items of 5 per column, so two columns take six. Nothing fits gives
    // zeros.
    const ColumnCase cases[] = {
        {"across: two rows of four",
         {5, 5, 5, 5, 5, 7},
         0,
         4,
         3,
         100,
         ColumnOrder::AcrossThenDown,
         6,
         15,
         4},
        {"across: second row does not fit",
         {5, 5, 5, 5, 5, 7},
         0,
         4,
         3,
         12,
         ColumnOrder::AcrossThenDown,
         4,
         8,
         4},
        {"across: continues from an item",
         {5, 5, 5, 5, 5, 7},
         4,
         4,
         3,
         100,
         ColumnOrder::AcrossThenDown,
         6,
         10,
         2},
        {"down: columns of three",
         {5, 5, 5, 5, 5, 5, 5},
         0,
         2,
         0,
         15,
         ColumnOrder::DownThenAcross,
         6,
         15,
         2},
        {"down: one column enough", {5, 5}, 0, 4, 2, 30, ColumnOrder::DownThenAcross, 2, 12, 1},
        {"nothing fits", {50}, 0, 4, 2, 30, ColumnOrder::DownThenAcross, 0, 0, 0},
    };
    for (const ColumnCase& testCase : cases) {
        ColumnFillResult result =
            ColumnFill::Fill(testCase.heights, testCase.first, testCase.columns, testCase.header,
                             testCase.available, testCase.order);
        EXPECT_EQ(result.nextItem, testCase.expectedNext) << testCase.name;
        EXPECT_DOUBLE_EQ(result.height, testCase.expectedHeight) << testCase.name;
        EXPECT_EQ(result.usedColumns, testCase.expectedColumns) << testCase.name;
    }
}

TEST(ColumnFillTest, PlacesAcrossRowsByColumnAndDownColumnsByHeight) {
    // Across: item 1 goes beside item 0, and item 2 starts a new row at 6, the tallest of the
    // first row. Down with 11 available: items 0 and 1 fill column 0, so item 2 starts column 1 at
    // the top.
    ColumnFillResult across =
        ColumnFill::Fill({5, 6, 7}, 0, 2, 0, 100, ColumnOrder::AcrossThenDown);
    ASSERT_EQ(across.placements.size(), 3u);
    EXPECT_EQ(across.placements[1].column, 1);
    EXPECT_DOUBLE_EQ(across.placements[2].top, 6);
    EXPECT_EQ(across.placements[2].column, 0);

    ColumnFillResult down = ColumnFill::Fill({5, 6, 7}, 0, 2, 0, 11, ColumnOrder::DownThenAcross);
    ASSERT_EQ(down.placements.size(), 3u);
    EXPECT_EQ(down.placements[2].column, 1);
    EXPECT_DOUBLE_EQ(down.placements[2].top, 0);
}

TEST(ColumnFillTest, NaturalHeightBalancesDownColumns) {
    // Ten items of 4 in four columns take three per column going down and three rows going across:
    // 3 × 4 + header 2 = 14 either way. From item 8, two items make one row: 4 + 2 = 6. With no
    // items even the header is not counted.
    std::vector<double> heights(10, 4);
    EXPECT_DOUBLE_EQ(ColumnFill::NaturalHeight(heights, 0, 4, 2, ColumnOrder::DownThenAcross), 14);
    EXPECT_DOUBLE_EQ(ColumnFill::NaturalHeight(heights, 0, 4, 2, ColumnOrder::AcrossThenDown), 14);
    EXPECT_DOUBLE_EQ(ColumnFill::NaturalHeight(heights, 8, 4, 2, ColumnOrder::AcrossThenDown), 6);
    EXPECT_DOUBLE_EQ(ColumnFill::NaturalHeight({}, 0, 4, 2, ColumnOrder::DownThenAcross), 0);
}

TEST(ShiftResolverTest, MovesElementsDownByTheGrowthAboveThem) {
    // 0 grows by 30; 1 sits below 0; 2 below 1; 3 is free; 4 below 3, which did not grow;
    // 5 below 6, which shrank.
    std::vector<ShiftItem> items{
        {0, 10, 40, -1}, {15, 5, 5, 0}, {25, 5, 5, 1},  {0, 10, 10, -1},
        {12, 5, 5, 3},   {40, 5, 5, 6}, {30, 8, 4, -1},
    };
    // Growth passes down the chain: item 2 hangs from item 1, which hangs from item 0, so both
    // move 30. Shrinking pulls nothing up: item 6 lost 4 points, yet item 5 stays at 40.
    std::vector<double> tops = ShiftResolver::Resolve(items);
    std::vector<double> expected{0, 45, 55, 0, 12, 40, 30};
    EXPECT_EQ(tops, expected);
}

TEST(PageNumberingTest, NumbersPagesInTheDocumentAndInEachGroup) {
    // The values are one group id per page. Pages 1–2 form group 1 and page 3 is group 2 alone, so
    // the first page is 1 of 6 and 1 of 2 in its group.
    std::vector<PageNumbers> numbers = PageNumbering::Number({1, 1, 2, 3, 3, 3});
    ASSERT_EQ(numbers.size(), 6u);
    EXPECT_EQ(numbers[0], (PageNumbers{1, 6, 1, 2}));
    EXPECT_EQ(numbers[2], (PageNumbers{3, 6, 1, 1}));
    EXPECT_EQ(numbers[5], (PageNumbers{6, 6, 3, 3}));

    PageNumbers sample{4, 9, 2, 3};
    // Doubled braces print one brace, and an unknown name stays as written.
    const std::pair<const char*, const char*> formats[] = {
        {"{page}/{pages}", "4/9"},
        {"FOLHA {grouppage}/{grouppages}", "FOLHA 2/3"},
        {"{{page}} {unknown}", "{page} {unknown}"},
        {"", ""},
    };
    for (const auto& [format, expected] : formats) {
        EXPECT_EQ(PageNumbering::Format(format, sample), expected) << format;
    }
    // Only a real placeholder counts; an escaped one shows no numbers.
    EXPECT_TRUE(PageNumbering::ShowsNumbers("Folha {grouppages}"));
    EXPECT_FALSE(PageNumbering::ShowsNumbers("{{page}}x"));
}

TEST(TextPatternTest, SplitsCompositeTextsIntoLiteralsAndFields) {
    using Parts = std::vector<TextPatternPart>;
    // Names in braces are fields, and everything else is literal. Doubled braces become one
    // literal brace, and an unclosed "{open" stays literal, merged with the text before it. Empty
    // text gives no parts.
    EXPECT_EQ(TextPattern::Parse("{nProt} - {dhRecbto}"),
              (Parts{{true, "nProt"}, {false, " - "}, {true, "dhRecbto"}}));
    EXPECT_EQ(TextPattern::Parse("{ItemORIG}{ItemCST}"),
              (Parts{{true, "ItemORIG"}, {true, "ItemCST"}}));
    EXPECT_EQ(TextPattern::Parse("{{literal}} {open"), (Parts{{false, "{literal} {open"}}));
    EXPECT_TRUE(TextPattern::Parse("").empty());
}

}  // namespace
}  // namespace trevolan::report
