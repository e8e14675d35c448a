#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/layout/layout_canvas.h"
#include "report/layout/layout_template.h"

namespace trevolan::report {

class BandBox;
class Flow;

// A part of a subreport's rows: whole rows first to end, the rest of a row cut before them
// (head) shown first, the first part of a row cut after them (tail) shown last. For columns,
// the items first to end as filled into fillHeight.
struct FlowRange {
    std::size_t first = 0;
    std::size_t end = 0;
    std::shared_ptr<const BandBox> head;
    std::shared_ptr<const BandBox> tail;
    // A continuation on a later page: the headers of the open groups print again.
    bool continued = false;
    double fillHeight = 0;
    double height = 0;
};

// A growing memo's text and its lines, shared by the pieces that page breaks cut it into, so a
// memo of many pages is held once.
struct MemoLines {
    std::string text;
    std::shared_ptr<const TextMetrics> metrics;
};

// One element of a band as laid out for a record, in points from the band's top-left corner.
struct Fragment {
    const CompiledElement* element = nullptr;
    double top = 0;
    double height = 0;
    // The text of a data text, memo or bar code (labels keep theirs in the template; a growing
    // memo keeps its in memo).
    std::string text;
    // The font size the text prints at when it shrank to fit its box (zero: the element's).
    double fontSizePoints = 0;
    // A growing memo: its text and lines, and the lines this fragment shows.
    std::shared_ptr<const MemoLines> memo;
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
    std::shared_ptr<const DecodedImage> picture;
    // A subreport: its rows and the part of them this fragment shows.
    std::shared_ptr<const Flow> flow;
    FlowRange range;
    // Index of the fragment this one shifts relative to (-1: none).
    int anchor = -1;
};

// A band laid out for one record: its fragments and height. A stretching band can be cut at
// the bottom of a page into the piece that goes there and the rest that continues on the next.
// Immutable once made; cutting makes new boxes.
class BandBox {
public:
    BandBox() = default;
    BandBox(std::vector<Fragment> fragments, double height, bool canSplit)
        : fragments_(std::move(fragments)), height_(height), canSplit_(canSplit) {}

    double Height() const { return height_; }
    const std::vector<Fragment>& Fragments() const { return fragments_; }

    // The largest height at or below available at which the band can be cut (zero: none).
    // pageSpace is the space a new page gives the band, against which its subreports' rows
    // decide whether they move on whole.
    double LargestCut(double available, double pageSpace) const;
    // Where to cut when nothing fits on an empty page; always above zero.
    double ForcedCut(double available) const;
    // The piece above the cut and the rest below it (none when nothing is left); pageSpace is
    // the one the cut was found with.
    std::pair<BandBox, std::optional<BandBox>> Split(double cut, double pageSpace) const;

    // Draws the box with its top-left corner at (x, y).
    void Emit(PageCanvas& canvas, double x, double y) const;

private:
    std::vector<Fragment> fragments_;
    double height_ = 0;
    bool canSplit_ = false;
};

}  // namespace trevolan::report
