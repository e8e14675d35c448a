#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "report/document/document.h"

// Where the parts of display items land on the page, worked out once for every player so that
// the PDF, the screen and the printer put them in the same places.
namespace trevolan::report {

// The share of the free length that goes before the content: none, half or all of it.
double AlignmentFactor(HorizontalAlignment alignment);

struct TextPlacement {
    // From the text's own space (origin where the first line starts, x along the lines, y down
    // through them) to page points.
    cairo_matrix_t textToPage;
    // Added to every glyph's x. Wrapped text is aligned by pango inside the line length;
    // unwrapped text is one block placed here, its lines aligned among themselves by pango.
    double offset = 0;
    // How far the lines reach from the offset along the line direction.
    double extent = 0;
    // Set for text that overflows a box it is clipped to; text that fits is not clipped, which
    // spares the clip's cost in every output.
    bool clip = false;
};

TextPlacement PlaceText(const TextRun& run, const TextMetrics& metrics);

// Dark bars of a Code 128 symbol as spans of whole modules from its left edge.
struct BarSpan {
    int startModule;
    int moduleCount;
};

// A bar code's symbol as it sits in its box: bars the full height of the box, starting at
// symbolLeft, moduleWidth points per module. With a fixed module width the bars may reach past
// the box.
struct PlacedBarCode {
    int moduleCount = 0;
    std::vector<BarSpan> bars;
    double moduleWidth = 0;
    double symbolLeft = 0;
};

// Encodes the data with libzint (code set C for all-digit data) and places the symbol with its
// quiet zones by the bar code's alignment. Nothing to draw (empty data or box) gives nullopt;
// data zint refuses raises ReportError.
std::optional<PlacedBarCode> PlaceBarCode(const BarCode& barCode);

}  // namespace trevolan::report
