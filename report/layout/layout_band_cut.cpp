/*
 * Works out where a stretching band can be cut at a page bottom, using only each item's top,
 * height and role. Find lowers a trial cut past every item it would cross. Rigid items always move
 * it, and so do splittable items that have no boundary above it. Forced falls back to the topmost
 * item when Find gives zero. Plan then sends each item to the piece, the rest or both for
 * whichever cut was chosen, placing rules last from the piece height and rest origin the other
 * items produced.
 */
#include "report/layout/layout_band_cut.h"

#include <algorithm>
#include <limits>

#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

double BandCut::Find(const std::vector<CutItem>& items, double available) {
    double cut = available;
    // Every change lowers the cut, so this ends; it stops when no item straddles it badly.
    bool changed = true;
    // The cut can drop in the middle of a pass, so later items in that pass are tested against the
    // lower value and earlier ones again on the next pass. Example: rigid items spanning 0–30 and
    // 20–60 with 50 available: the second lowers the cut to 20, the first then straddles 20 and
    // lowers it to 0, so Find returns zero.
    while (changed && cut > LayoutTolerance) {
        changed = false;
        for (const CutItem& item : items) {
            // An item straddles the cut only when it starts more than the tolerance above it and
            // ends more than the tolerance below it.
            if (item.role == CutRole::FollowsBand || item.top >= cut - LayoutTolerance ||
                item.top + item.height <= cut + LayoutTolerance) {
                continue;
            }
            if (item.role == CutRole::Splittable &&
                item.largestCut(cut - item.top) > LayoutTolerance) {
                continue;
            }
            cut = item.top;
            changed = true;
        }
    }
    // A cut that leaves nothing but rules above it is no progress.
    bool leavesContent = false;
    for (const CutItem& item : items) {
        if (item.role != CutRole::FollowsBand && item.top < cut - LayoutTolerance) {
            leavesContent = true;
        }
    }
    return cut > LayoutTolerance && leavesContent ? cut : 0;
}

double BandCut::Forced(const std::vector<CutItem>& items, double available) {
    double cut = Find(items, available);
    if (cut > 0) {
        return cut;
    }
    // Ties on top keep the earliest item in the list, since only a strictly smaller top replaces
    // it.
    const CutItem* first = nullptr;
    for (const CutItem& item : items) {
        if (item.role != CutRole::FollowsBand && (first == nullptr || item.top < first->top)) {
            first = &item;
        }
    }
    // With no items, or only rules, the whole available height is taken.
    if (first == nullptr) {
        return available;
    }
    if (first->role == CutRole::Splittable && first->firstCut > LayoutTolerance) {
        return first->top + first->firstCut;
    }
    return first->top + first->height;
}

CutPlan BandCut::Plan(const std::vector<CutItem>& items, double cut) {
    CutPlan plan;
    plan.placements.resize(items.size());
    plan.restOrigin = std::numeric_limits<double>::max();
    for (std::size_t index = 0; index < items.size(); ++index) {
        const CutItem& item = items[index];
        CutPlacement& placement = plan.placements[index];
        double bottom = item.top + item.height;
        if (item.role == CutRole::FollowsBand) {
            // Decided once the other items are: rules go wherever there is content.
            continue;
        }
        // Zero-height items are kept out of the rest by this test and fall through to the ones
        // below.
        if (item.top >= cut - LayoutTolerance && item.height > LayoutTolerance) {
            placement.side = CutSide::Rest;
            plan.restOrigin = std::min(plan.restOrigin, item.top);
        } else if (bottom <= cut + LayoutTolerance) {
            placement.side = CutSide::Piece;
            plan.pieceHeight = std::max(plan.pieceHeight, bottom);
        } else {
            // A straddling splittable item is asked for its largest boundary within the space
            // above the cut. With none it goes whole to the rest, with one at its own bottom it
            // stays whole in the piece, and otherwise it is cut there. Example: cut 50 and a memo
            // at 10, 80 high, whose largest boundary within 40 is 36: cutAt 36, pieceHeight 46,
            // restOrigin 46.
            double itemCut = item.role == CutRole::Splittable ? item.largestCut(cut - item.top) : 0;
            if (itemCut <= LayoutTolerance) {
                placement.side = CutSide::Rest;
                plan.restOrigin = std::min(plan.restOrigin, item.top);
            } else if (itemCut >= item.height - LayoutTolerance) {
                placement.side = CutSide::Piece;
                plan.pieceHeight = std::max(plan.pieceHeight, bottom);
            } else {
                placement.side = CutSide::Both;
                placement.cutAt = itemCut;
                plan.pieceHeight = std::max(plan.pieceHeight, item.top + itemCut);
                plan.restOrigin = std::min(plan.restOrigin, item.top + itemCut);
            }
        }
        plan.hasRest = plan.hasRest || placement.side != CutSide::Piece;
    }
    // restOrigin began at the largest double so std::min could lower it; with nothing in the rest
    // it is reset to zero.
    if (!plan.hasRest) {
        plan.restOrigin = 0;
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        const CutItem& item = items[index];
        if (item.role != CutRole::FollowsBand) {
            continue;
        }
        // In the example above, a rule from 0 to 100 starts above 46 and ends below 46, so it goes
        // to both sides. A rule in neither goes to the piece.
        bool inPiece = item.top < plan.pieceHeight - LayoutTolerance;
        bool inRest = plan.hasRest && item.top + item.height > plan.restOrigin + LayoutTolerance;
        plan.placements[index].side = inPiece && inRest ? CutSide::Both
                                      : inRest          ? CutSide::Rest
                                                        : CutSide::Piece;
    }
    return plan;
}

}  // namespace trevolan::report
