#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "report/layout/layout_band_box.h"

namespace trevolan::report {

enum class FlowRowKind { GroupHeader, Detail, GroupFooter, Summary };

struct FlowRow {
    BandBox box;
    FlowRowKind kind = FlowRowKind::Detail;
    // Group headers (row indexes) that print again when a page starts at this row.
    std::vector<std::size_t> repeatHeaders;
};

struct FlowSettings {
    int columns = 1;
    double columnWidth = 0;
    double columnGap = 0;
    ColumnOrder order = ColumnOrder::AcrossThenDown;
    bool keepTogether = false;
};

// The rows of a subreport, laid out once for the master's current record. A flow is shown in
// ranges: the whole of it, or the pieces it splits into at the bottom of pages, each piece
// starting with the column header (and, on continuations, the headers of the open groups).
// With several columns its detail rows fill the columns and each used column starts with the
// column header.
class Flow {
public:
    Flow(FlowSettings settings, std::optional<BandBox> columnHeader, std::vector<FlowRow> rows);

    FlowRange Whole() const;
    // What fits in height from the start of range (a subreport in a band that does not stretch).
    FlowRange Limit(const FlowRange& range, double height) const;

    // pageSpace is the space a new page gives the band that holds the flow: a row that does
    // not fit in available moves whole to the next page unless it is taller than that.
    double LargestCut(const FlowRange& range, double available, double pageSpace) const;
    double ForcedCut(const FlowRange& range, double available) const;
    std::pair<FlowRange, std::optional<FlowRange>> Split(const FlowRange& range, double cut,
                                                         double pageSpace) const;

    void Emit(const FlowRange& range, PageCanvas& canvas, double x, double y) const;

private:
    enum class PartSource { Repeated, Head, Row, Tail };
    struct Part {
        const BandBox* box;
        bool isHeader;
        PartSource source;
        std::size_t row;
    };

    bool HasColumns() const { return settings_.columns > 1; }
    double HeaderHeight() const { return columnHeader_ ? columnHeader_->Height() : 0; }
    std::vector<Part> Parts(const FlowRange& range) const;
    double Measure(const FlowRange& range) const;
    double CutWithin(const FlowRange& range, double available, double pageSpace,
                     bool keepTogether) const;
    // The space a new page leaves for the part under the column header and the headers that
    // print again above it.
    double RoomOnNewPage(const Part& part, double pageSpace) const;
    FlowRange ColumnRange(std::size_t first, std::size_t end, double fillHeight,
                          bool continued) const;

    FlowSettings settings_;
    std::optional<BandBox> columnHeader_;
    std::vector<FlowRow> rows_;
    std::vector<double> rowHeights_;
};

}  // namespace trevolan::report
