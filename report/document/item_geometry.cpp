/*
 * Computes where text runs and Code 128 bar codes sit on a page, so that every output places them
 * alike. PlaceText builds a matrix from the run's quarter-turn rotation, then derives the offset,
 * extent and clip flag from the measured text. PlaceBarCode has zint encode the data, turns zint's
 * vector rectangles back into whole-module bars, and then shares the box's free width out around
 * the symbol and its quiet zones according to the alignment.
 */
#include "report/document/item_geometry.h"

#include <algorithm>
#include <cmath>

#include "report/document/zint_handles.h"

namespace trevolan::report {

namespace {

// Zint's bars in whole modules, with the symbol's width in modules (no quiet zones).
PlacedBarCode EncodeCode128(const std::string& data) {
    ZintSymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        throw ReportError("Zint could not create a symbol.");
    }
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    symbol->scale = 1;
    auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int length = static_cast<int>(data.size());
    CheckZint(ZBarcode_Encode_and_Buffer_Vector(symbol.get(), bytes, length, 0), *symbol,
              "The bar code \"" + data + "\" cannot be encoded");
    PlacedBarCode encoded;
    // moduleCount is set before the vector check, so a symbol without vector output still reports
    // its width and reaches PlaceBarCode with no bars.
    encoded.moduleCount = symbol->width;
    if (symbol->vector == nullptr || symbol->width <= 0 || symbol->vector->width <= 0) {
        return encoded;
    }
    // Zint's vector units are a fixed multiple of the module; bring them back to modules.
    double unitsPerModule = symbol->vector->width / symbol->width;
    for (zint_vector_rect* rectangle = symbol->vector->rectangles; rectangle != nullptr;
         rectangle = rectangle->next) {
        // Rounding takes up floating error so that every bar starts and ends on a whole module.
        int start = static_cast<int>(std::lround(rectangle->x / unitsPerModule));
        int count = static_cast<int>(std::lround(rectangle->width / unitsPerModule));
        if (count > 0) {
            encoded.bars.push_back({start, count});
        }
    }
    return encoded;
}

}  // namespace

double AlignmentFactor(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Left:
            return 0;
        case HorizontalAlignment::Centre:
            return 0.5;
        case HorizontalAlignment::Right:
            return 1;
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

TextPlacement PlaceText(const TextRun& run, const TextMetrics& metrics) {
    TextPlacement placement;
    const PageBox& box = run.box;
    // Quarter turns are written out so that the axes stay exact.
    switch (run.rotation) {
        case TextRotation::None:
            cairo_matrix_init(&placement.textToPage, 1, 0, 0, 1, box.x, box.y);
            break;
        case TextRotation::Ccw90:
            cairo_matrix_init(&placement.textToPage, 0, -1, 1, 0, box.x, box.Bottom());
            break;
        case TextRotation::Ccw180:
            cairo_matrix_init(&placement.textToPage, -1, 0, 0, -1, box.Right(), box.Bottom());
            break;
        case TextRotation::Ccw270:
            cairo_matrix_init(&placement.textToPage, 0, 1, -1, 0, box.Right(), box.y);
            break;
    }
    double lineLength = run.LineLengthPoints();
    bool sideways = run.rotation == TextRotation::Ccw90 || run.rotation == TextRotation::Ccw270;
    // For Ccw90 and Ccw270 the text's x axis runs up or down the page, so the box's width is the
    // depth across the lines.
    double depth = sideways ? box.width : box.height;
    placement.clip =
        run.clip == ClipMode::ToBox && (metrics.width > lineLength || metrics.height > depth);
    // Wrapped text spans at least the whole line length, and more when a line is wider. Unwrapped
    // text replaces this with its own width and an offset. Example: line length 100, width 60 and
    // Centre give offset 20 and extent 60.
    placement.extent = std::max(lineLength, metrics.width);
    if (run.style.wrap == WordWrap::Off) {
        placement.offset = (lineLength - metrics.width) * AlignmentFactor(run.style.alignment);
        placement.extent = metrics.width;
    }
    return placement;
}

std::optional<PlacedBarCode> PlaceBarCode(const BarCode& barCode) {
    // Zint refuses empty input, and an empty field means there is nothing to print.
    if (barCode.data.empty() || barCode.box.width <= 0 || barCode.box.height <= 0) {
        return std::nullopt;
    }
    PlacedBarCode placed = EncodeCode128(barCode.data);
    if (placed.moduleCount <= 0) {
        return std::nullopt;
    }
    // A negative quiet zone counts as none.
    int quiet = std::max(barCode.quietZoneModules, 0);
    int totalModules = placed.moduleCount + 2 * quiet;
    // Without a fixed module width the symbol and both quiet zones fill the box exactly. Example:
    // 68 modules plus quiet zones of 10 make 88, so a 176-point box gives 2 points per module and
    // a slack of 0.
    placed.moduleWidth = barCode.moduleWidthPoints > 0 ? barCode.moduleWidthPoints
                                                       : barCode.box.width / totalModules;
    // A fixed module width that overflows the box makes the slack negative, so Centre or Right
    // alignment moves the symbol left of the box.
    double slack = barCode.box.width - totalModules * placed.moduleWidth;
    placed.symbolLeft =
        barCode.box.x + slack * AlignmentFactor(barCode.alignment) + quiet * placed.moduleWidth;
    return placed;
}

}  // namespace trevolan::report
