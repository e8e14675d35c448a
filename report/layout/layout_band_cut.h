#pragma once

#include <functional>
#include <vector>

namespace trevolan::report {

enum class CutRole {
    // Goes whole to one side of a cut (a text, a picture, a bar code).
    Rigid,
    // May be cut at boundaries of its own (the lines of a memo, the rows of a subreport).
    Splittable,
    // Reaches the bottom of every piece ("stretch with band" rules); never decides a cut.
    FollowsBand,
};

// One element of a band, in points from the band's top.
struct CutItem {
    double top = 0;
    double height = 0;
    CutRole role = CutRole::Rigid;
    // Splittable only: the largest boundary at or below the given height from the item's top
    // (zero when none is), and the first boundary, where a forced cut goes.
    std::function<double(double)> largestCut;
    double firstCut = 0;
};

enum class CutSide { Piece, Rest, Both };

struct CutPlacement {
    CutSide side = CutSide::Piece;
    // Both: where the item is cut, from its own top.
    double cutAt = 0;
};

// How a band is shared out by a cut.
struct CutPlan {
    std::vector<CutPlacement> placements;
    // Bottom of the content that stays above the cut.
    double pieceHeight = 0;
    // Band position that becomes the top of the rest: its first content starts there.
    double restOrigin = 0;
    bool hasRest = false;
};

// Where a stretching band can be cut at the bottom of a page, from numbers alone: rigid items
// stay whole on one side, splittable ones are cut at one of their boundaries, and rules follow
// every piece.
class BandCut {
public:
    // The largest cut at or below available that leaves every rigid item whole and something
    // besides rules above it; zero when none.
    static double Find(const std::vector<CutItem>& items, double available);
    // A cut for an empty page where Find found none: the topmost item goes on the page, in
    // part when it can be cut, else whole (and then overflows the page).
    static double Forced(const std::vector<CutItem>& items, double available);
    // What goes where for a cut found by either.
    static CutPlan Plan(const std::vector<CutItem>& items, double cut);
};

}  // namespace trevolan::report
