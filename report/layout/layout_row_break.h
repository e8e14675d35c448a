#pragma once

namespace trevolan::report {

enum class RowBreakAction {
    // The row fits in the space left: place it whole.
    Place,
    // The row does not fit here but fits on a new page: it goes there whole.
    MoveWhole,
    // The row is taller than a new page gives it: it is cut at one of its line boundaries.
    Split,
};

struct RowBreakQuery {
    double rowHeight = 0;
    // Space left for the row on the current page.
    double available = 0;
    // Space a new page gives the row, below the headers that print again there.
    double roomOnNewPage = 0;
};

// What happens to a subreport's row at the bottom of a page: a row is cut only when no page
// could hold it whole, so an item never leaves its first lines on one page and the rest, without
// its code, on the next.
class RowBreakRule {
public:
    static RowBreakAction Decide(const RowBreakQuery& query);
};

}  // namespace trevolan::report
