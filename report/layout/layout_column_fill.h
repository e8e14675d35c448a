#pragma once

#include <cstddef>
#include <vector>

#include "report/template/template_model.h"

namespace trevolan::report {

struct ColumnPlacement {
    std::size_t item = 0;
    int column = 0;
    // From the top of the columns, below the column header.
    double top = 0;
};

struct ColumnFillResult {
    std::vector<ColumnPlacement> placements;
    // The items placed are firstItem up to (not including) nextItem.
    std::size_t nextItem = 0;
    // The tallest column, its header included; zero when nothing was placed.
    double height = 0;
    // Columns that received at least one item (each prints the column header).
    int usedColumns = 0;
};

// How rows of a multi-column subreport fill the space they are given: across then down (rows of
// as many items as there are columns, as tall as their tallest item) or down then across (each
// column filled to the bottom before the next). Every used column starts with the header.
class ColumnFill {
public:
    static ColumnFillResult Fill(const std::vector<double>& itemHeights, std::size_t firstItem,
                                 int columns, double headerHeight, double available,
                                 ColumnOrder order);
    // The height that holds every item from firstItem: for down then across, the columns are
    // balanced to the least height that takes them all.
    static double NaturalHeight(const std::vector<double>& itemHeights, std::size_t firstItem,
                                int columns, double headerHeight, ColumnOrder order);
};

}  // namespace trevolan::report
