/*
 * Places items into side-by-side columns under a header of given height. Fill clamps the column
 * count to at least one. Across-then-down fills rows that are each as tall as their tallest item;
 * any other order fills each column downward before the next. Both stop at the first item that
 * does not fit and report the placements, columns used, height reached and next item.
 * NaturalHeight searches for the least height at which one fill takes every remaining item.
 */
#include "report/layout/layout_column_fill.h"

#include <algorithm>
#include <limits>

#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

namespace {

ColumnFillResult FillAcross(const std::vector<double>& heights, std::size_t firstItem, int columns,
                            double headerHeight, double available) {
    ColumnFillResult result;
    result.nextItem = firstItem;
    double top = 0;
    std::size_t count = static_cast<std::size_t>(columns);
    for (std::size_t rowStart = firstItem; rowStart < heights.size(); rowStart += count) {
        std::size_t rowEnd = std::min(heights.size(), rowStart + count);
        double rowHeight =
            *std::max_element(heights.begin() + static_cast<std::ptrdiff_t>(rowStart),
                              heights.begin() + static_cast<std::ptrdiff_t>(rowEnd));
        // Rows are placed only whole. Example: heights 10, 20 and 15 in two columns under a 5
        // header with 40 available: the first row is 20 high and ends at 25, the second is 15 high
        // and ends exactly at 40, so the height is 40.
        if (headerHeight + top + rowHeight > available + LayoutTolerance) {
            break;
        }
        for (std::size_t item = rowStart; item < rowEnd; ++item) {
            result.placements.push_back({item, static_cast<int>(item - rowStart), top});
        }
        result.usedColumns = std::max(result.usedColumns, static_cast<int>(rowEnd - rowStart));
        top += rowHeight;
        result.nextItem = rowEnd;
    }
    // With nothing placed, the height stays zero.
    if (result.nextItem > firstItem) {
        result.height = headerHeight + top;
    }
    return result;
}

ColumnFillResult FillDown(const std::vector<double>& heights, std::size_t firstItem, int columns,
                          double headerHeight, double available) {
    ColumnFillResult result;
    result.nextItem = firstItem;
    std::size_t item = firstItem;
    for (int column = 0; column < columns && item < heights.size(); ++column) {
        double top = 0;
        while (item < heights.size() &&
               headerHeight + top + heights[item] <= available + LayoutTolerance) {
            result.placements.push_back({item, column, top});
            top += heights[item];
            ++item;
        }
        if (top <= 0 && item < heights.size() && heights[item] > 0) {
            // An item taller than a whole column: later columns would not hold it either.
            break;
        }
        result.usedColumns = column + 1;
        result.height = std::max(result.height, headerHeight + top);
    }
    result.nextItem = item;
    if (item == firstItem) {
        result.height = 0;
        result.usedColumns = 0;
    }
    return result;
}

}  // namespace

ColumnFillResult ColumnFill::Fill(const std::vector<double>& itemHeights, std::size_t firstItem,
                                  int columns, double headerHeight, double available,
                                  ColumnOrder order) {
    columns = std::max(columns, 1);
    return order == ColumnOrder::AcrossThenDown
               ? FillAcross(itemHeights, firstItem, columns, headerHeight, available)
               : FillDown(itemHeights, firstItem, columns, headerHeight, available);
}

double ColumnFill::NaturalHeight(const std::vector<double>& itemHeights, std::size_t firstItem,
                                 int columns, double headerHeight, ColumnOrder order) {
    if (firstItem >= itemHeights.size()) {
        return 0;
    }
    // A quarter of the largest double stands for no limit while keeping sums with it finite.
    constexpr double Unlimited = std::numeric_limits<double>::max() / 4;
    if (order == ColumnOrder::AcrossThenDown) {
        return Fill(itemHeights, firstItem, columns, headerHeight, Unlimited, order).height;
    }
    double total = 0;
    double tallest = 0;
    for (std::size_t item = firstItem; item < itemHeights.size(); ++item) {
        total += itemHeights[item];
        tallest = std::max(tallest, itemHeights[item]);
    }
    // The least column height that takes every item lies between the tallest item and the sum
    // of them all; filling is monotone in the height, so halving the interval finds it.
    double low = headerHeight + std::max(tallest, total / std::max(columns, 1));
    double high = headerHeight + total;
    auto fitsAll = [&](double height) {
        return Fill(itemHeights, firstItem, columns, headerHeight, height, order).nextItem ==
               itemHeights.size();
    };
    if (fitsAll(low)) {
        high = low;
    }
    for (int step = 0; step < 60 && high - low > LayoutTolerance / 4; ++step) {
        // A middle that fits becomes the new upper bound; otherwise it becomes the new lower
        // bound.
        double middle = (low + high) / 2;
        (fitsAll(middle) ? high : low) = middle;
    }
    // high always fits, so this fill places every item, and the height returned is its tallest
    // column, which can be below high.
    return Fill(itemHeights, firstItem, columns, headerHeight, high, order).height;
}

}  // namespace trevolan::report
