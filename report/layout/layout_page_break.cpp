/*
 * Chooses, in order: place the content whole if it fits within tolerance, split it at a usable
 * cut, force a split at the page top, or otherwise start a new page.
 */
#include "report/layout/layout_page_break.h"

#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

PageBreakAction PageBreakRule::Decide(const PageBreakQuery& query) {
    if (query.contentHeight <= query.available + LayoutTolerance) {
        return PageBreakAction::Place;
    }
    if (query.largestCut > LayoutTolerance) {
        return PageBreakAction::Split;
    }
    return query.atPageTop ? PageBreakAction::ForceSplit : PageBreakAction::NewPage;
}

}  // namespace trevolan::report
