/*
 * Tries the space left here first, then a new page's room, each with LayoutTolerance to absorb
 * rounding.
 */
#include "report/layout/layout_row_break.h"

#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

RowBreakAction RowBreakRule::Decide(const RowBreakQuery& query) {
    if (query.rowHeight <= query.available + LayoutTolerance) {
        return RowBreakAction::Place;
    }
    if (query.rowHeight <= query.roomOnNewPage + LayoutTolerance) {
        return RowBreakAction::MoveWhole;
    }
    return RowBreakAction::Split;
}

}  // namespace trevolan::report
