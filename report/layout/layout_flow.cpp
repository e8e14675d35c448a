/*
 * Lays out a subreport's rows as ranges that can be measured, cut to fit a page, split into a
 * piece and a remainder, and emitted. A single-column range is handled as a sequence of parts,
 * walked top to bottom to find cuts. The parts are the column header, the headers repeated on
 * continuations, a head (the lower part of a row split earlier), whole rows, and a tail (the upper
 * part of a row split here). A multi-column range is handed to ColumnFill and splits only between
 * whole rows. Row heights are cached once at construction for ColumnFill and RoomOnNewPage.
 * Callers pick a cut with LargestCut or ForcedCut, split at it, and emit each piece.
 */
#include "report/layout/layout_flow.h"

#include <algorithm>

#include "report/layout/layout_column_fill.h"
#include "report/layout/layout_row_break.h"
#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

Flow::Flow(FlowSettings settings, std::optional<BandBox> columnHeader, std::vector<FlowRow> rows)
    : settings_(settings), columnHeader_(std::move(columnHeader)), rows_(std::move(rows)) {
    // A column count of zero or less becomes one, so HasColumns and the column arithmetic never
    // see it.
    settings_.columns = std::max(settings_.columns, 1);
    rowHeights_.reserve(rows_.size());
    for (const FlowRow& row : rows_) {
        rowHeights_.push_back(row.box.Height());
    }
}

// The fill height is stored with the range so that Emit fills the columns exactly as this
// measurement did. An empty range keeps height zero.
FlowRange Flow::ColumnRange(std::size_t first, std::size_t end, double fillHeight,
                            bool continued) const {
    FlowRange range;
    range.first = first;
    range.end = end;
    range.continued = continued;
    range.fillHeight = fillHeight;
    if (first < end) {
        range.height = ColumnFill::Fill(rowHeights_, first, settings_.columns, HeaderHeight(),
                                        fillHeight, settings_.order)
                           .height;
    }
    return range;
}

FlowRange Flow::Whole() const {
    if (HasColumns()) {
        // Down then across is balanced to the least height that holds all rows, so the whole flow
        // is laid out at its natural size.
        double natural = ColumnFill::NaturalHeight(rowHeights_, 0, settings_.columns,
                                                   HeaderHeight(), settings_.order);
        return ColumnRange(0, rows_.size(), natural, false);
    }
    FlowRange range;
    range.end = rows_.size();
    range.height = Measure(range);
    return range;
}

// An empty range yields no parts at all, not even the column header, so it measures zero. A head
// belongs to row first - 1 and a tail to row end. Example: first 5, end 8, with head and tail on a
// continued range gives the column header, the repeated headers of row 4, the head of row 4, rows
// 5 to 7, and the tail of row 8.
std::vector<Flow::Part> Flow::Parts(const FlowRange& range) const {
    std::vector<Part> parts;
    bool hasBody = range.head || range.tail || range.first < range.end;
    if (!hasBody) {
        return parts;
    }
    parts.reserve(range.end - range.first + 4);
    if (columnHeader_) {
        parts.push_back({&*columnHeader_, true, PartSource::Repeated, 0});
    }
    // With a head, the page visibly starts at the head's row, so that row's open groups decide
    // which headers repeat.
    std::size_t firstShown = range.head ? range.first - 1 : range.first;
    if (range.continued && firstShown < rows_.size()) {
        for (std::size_t header : rows_[firstShown].repeatHeaders) {
            parts.push_back({&rows_[header].box, true, PartSource::Repeated, header});
        }
    }
    auto isHeader = [&](std::size_t row) {
        return row < rows_.size() && rows_[row].kind == FlowRowKind::GroupHeader;
    };
    if (range.head) {
        parts.push_back(
            {range.head.get(), isHeader(range.first - 1), PartSource::Head, range.first - 1});
    }
    for (std::size_t row = range.first; row < range.end; ++row) {
        parts.push_back({&rows_[row].box, isHeader(row), PartSource::Row, row});
    }
    if (range.tail) {
        parts.push_back({range.tail.get(), isHeader(range.end), PartSource::Tail, range.end});
    }
    return parts;
}

double Flow::Measure(const FlowRange& range) const {
    double height = 0;
    for (const Part& part : Parts(range)) {
        height += part.box->Height();
    }
    return height;
}

// A range that already fits is returned unchanged. A range that has no cut above zero becomes an
// empty range at its first row.
FlowRange Flow::Limit(const FlowRange& range, double height) const {
    if (range.height <= height + LayoutTolerance) {
        return range;
    }
    // A box that does not stretch is the only page its rows get.
    double cut = CutWithin(range, height, height, false);
    if (cut <= 0) {
        FlowRange empty;
        empty.first = empty.end = range.first;
        return empty;
    }
    return Split(range, cut, height).first;
}

// Example: pageSpace 700, column header 20, and row headers of 30 and 40 that repeat above it
// leave 610.
double Flow::RoomOnNewPage(const Part& part, double pageSpace) const {
    double room = pageSpace - HeaderHeight();
    if (part.row < rows_.size()) {
        for (std::size_t header : rows_[part.row].repeatHeaders) {
            room -= rowHeights_[header];
        }
    }
    return room;
}

// With keepTogether the range goes whole or not at all. With columns the cut is the fill height,
// provided at least one row fits. Otherwise the parts are walked while they fit. best only moves
// past non-header parts, so a cut never leaves a header alone at the bottom. Example: available
// 100, a header of 20, a row of 50 and a row of 60 give best 70. If the 60 row may split and its
// box cuts at 25, best becomes 95.
double Flow::CutWithin(const FlowRange& range, double available, double pageSpace,
                       bool keepTogether) const {
    if (keepTogether && range.height > available + LayoutTolerance) {
        return 0;
    }
    if (HasColumns()) {
        ColumnFillResult fill = ColumnFill::Fill(rowHeights_, range.first, settings_.columns,
                                                 HeaderHeight(), available, settings_.order);
        return fill.nextItem > range.first ? fill.height : 0;
    }
    double top = 0;
    double best = 0;
    for (const Part& part : Parts(range)) {
        double height = part.box->Height();
        if (top + height <= available + LayoutTolerance) {
            top += height;
            if (!part.isHeader) {
                best = top;
            }
            continue;
        }
        // Headers and repeated parts are never cut inside. Any other part that does not fit may
        // split if RowBreakRule allows it, given the space left here and the room on a fresh page.
        if (!part.isHeader && part.source != PartSource::Repeated) {
            double room = RoomOnNewPage(part, pageSpace);
            if (RowBreakRule::Decide({height, available - top, room}) == RowBreakAction::Split) {
                double cut = part.box->LargestCut(available - top, room);
                if (cut > LayoutTolerance) {
                    best = top + cut;
                }
            }
        }
        // The walk stops at the first part that does not fit whole, so rows below it are never
        // considered.
        break;
    }
    return best;
}

double Flow::LargestCut(const FlowRange& range, double available, double pageSpace) const {
    return CutWithin(range, available, pageSpace, settings_.keepTogether);
}

double Flow::ForcedCut(const FlowRange& range, double available) const {
    // Forced cuts are made on an empty page, whose space is all there is.
    double cut = CutWithin(range, available, available, false);
    if (cut > 0) {
        return cut;
    }
    if (HasColumns()) {
        // If no row fits, the first row goes whole under the column header, even when that is
        // taller than available.
        return range.first < rows_.size() ? HeaderHeight() + rowHeights_[range.first] : 0;
    }
    // Headers are kept whole. The first non-header part is cut by its own box, within whatever
    // space the headers leave, floored at zero. A range made only of headers returns their total.
    double top = 0;
    for (const Part& part : Parts(range)) {
        if (part.isHeader) {
            top += part.box->Height();
            continue;
        }
        return top + part.box->ForcedCut(std::max(0.0, available - top));
    }
    return top;
}

std::pair<FlowRange, std::optional<FlowRange>> Flow::Split(const FlowRange& range, double cut,
                                                           double pageSpace) const {
    // The piece is clamped to the range end, because the fill does not know where the range stops.
    // The remainder is re-balanced at its own natural height and marked continued.
    if (HasColumns()) {
        ColumnFillResult fill = ColumnFill::Fill(rowHeights_, range.first, settings_.columns,
                                                 HeaderHeight(), cut, settings_.order);
        std::size_t next = std::min(fill.nextItem, range.end);
        FlowRange piece = ColumnRange(range.first, next, cut, range.continued);
        if (next >= range.end) {
            return {piece, std::nullopt};
        }
        double natural = ColumnFill::NaturalHeight(rowHeights_, next, settings_.columns,
                                                   HeaderHeight(), settings_.order);
        return {piece, ColumnRange(next, range.end, natural, true)};
    }
    double top = 0;
    // Parts that fit entirely above the cut are skipped. The first one that crosses the cut
    // decides how the range splits.
    for (const Part& part : Parts(range)) {
        double height = part.box->Height();
        if (top + height <= cut + LayoutTolerance) {
            top += height;
            continue;
        }
        FlowRange piece = range;
        FlowRange rest = range;
        rest.continued = true;
        std::shared_ptr<const BandBox> pieceOfPart;
        std::shared_ptr<const BandBox> restOfPart;
        double inside = cut - top;
        // Only a non-repeated part that the cut crosses by more than the tolerance is split. A
        // split whose upper half has no fragments counts as no split, and the whole part goes
        // below.
        if (part.source != PartSource::Repeated && inside > LayoutTolerance) {
            auto [above, below] = part.box->Split(inside, RoomOnNewPage(part, pageSpace));
            if (!above.Fragments().empty()) {
                pieceOfPart = std::make_shared<const BandBox>(std::move(above));
                if (below) {
                    restOfPart = std::make_shared<const BandBox>(std::move(*below));
                }
            }
        }
        switch (part.source) {
            case PartSource::Repeated:
                // The cut falls among the headers: nothing of the range goes above it.
                piece = FlowRange{};
                piece.first = piece.end = range.first;
                return {piece, range};
            // The piece keeps no rows, only the upper half of the head. If the head was not split,
            // the rest keeps the original head.
            case PartSource::Head:
                piece.end = range.first;
                piece.head = pieceOfPart;
                piece.tail = nullptr;
                rest.head = pieceOfPart ? restOfPart : range.head;
                break;
            // The piece ends before the crossed row, and that row's upper half becomes its tail.
            // The rest resumes after the row with the lower half as its head, or at the row itself
            // when the row moved whole.
            case PartSource::Row:
                piece.end = part.row;
                piece.tail = pieceOfPart;
                rest.first = pieceOfPart ? part.row + 1 : part.row;
                rest.head = restOfPart;
                break;
            case PartSource::Tail:
                // What is left of the closing part shows as the head of an empty run of rows
                // after its own row.
                piece.tail = pieceOfPart;
                rest.first = rest.end = part.row + 1;
                rest.head = pieceOfPart ? restOfPart : range.tail;
                rest.tail = nullptr;
                break;
        }
        // Both halves are measured again, because their parts changed and the rest, now continued,
        // gains repeated headers.
        piece.height = Measure(piece);
        rest.height = Measure(rest);
        bool restEmpty = !rest.head && !rest.tail && rest.first >= rest.end;
        if (restEmpty) {
            return {piece, std::nullopt};
        }
        return {piece, rest};
    }
    // Every part fits above the cut, so the whole range is the piece.
    return {range, std::nullopt};
}

void Flow::Emit(const FlowRange& range, PageCanvas& canvas, double x, double y) const {
    if (HasColumns()) {
        if (range.first >= range.end) {
            return;
        }
        ColumnFillResult fill = ColumnFill::Fill(rowHeights_, range.first, settings_.columns,
                                                 HeaderHeight(), range.fillHeight, settings_.order);
        // Example: column width 180 and gap 20 put column 2 at x + 400.
        double step = settings_.columnWidth + settings_.columnGap;
        if (columnHeader_) {
            for (int column = 0; column < fill.usedColumns; ++column) {
                columnHeader_->Emit(canvas, x + column * step, y);
            }
        }
        for (const ColumnPlacement& placement : fill.placements) {
            // Placements past the range end are skipped, because the fill runs on from first
            // without knowing where the range stops.
            if (placement.item < range.end) {
                rows_[placement.item].box.Emit(canvas, x + placement.column * step,
                                               y + HeaderHeight() + placement.top);
            }
        }
        return;
    }
    // A single column stacks the same parts that Measure summed, so the emitted height equals
    // range.height.
    double top = y;
    for (const Part& part : Parts(range)) {
        part.box->Emit(canvas, x, top);
        top += part.box->Height();
    }
}

}  // namespace trevolan::report
