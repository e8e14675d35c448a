#pragma once

namespace trevolan::report {

enum class PageBreakAction {
    // The content fits in the space left: place it whole.
    Place,
    // Place the part above the cut here and continue on the next page.
    Split,
    // Nothing of it can go here: start a new page and try again.
    NewPage,
    // Nothing fits even on an empty page: cut it wherever progress is made.
    ForceSplit,
};

struct PageBreakQuery {
    double contentHeight = 0;
    // Space left between the current position and the bottom of the page body.
    double available = 0;
    // The largest height at or below available at which the content can be cut (zero: none).
    double largestCut = 0;
    // Nothing but page bands and reprinted headers is on the page yet, so a new page would not
    // give more room.
    bool atPageTop = false;
};

// Where a band goes when it meets the bottom of the page: rows that cannot be cut move on whole,
// rows that can be cut at a line or row boundary split there, and on an empty page something is
// always placed so the layout makes progress.
class PageBreakRule {
public:
    static PageBreakAction Decide(const PageBreakQuery& query);
};

}  // namespace trevolan::report
