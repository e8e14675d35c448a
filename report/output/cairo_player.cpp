/*
 * Draws each display-list item on a cairo context, holding plain texts in text_ until an
 * overlapping item or the end of the page calls FlushText. QueueText sorts glyphs by scaled font,
 * already at page position, and records each text's area. Uncover checks an item's painted area
 * against those areas before the item draws. Texts that are turned, clipped or translucent, and
 * bar codes, flush the queue and draw at once. Each drawing method saves and restores the context
 * around its own changes.
 */
#include "report/output/cairo_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "report/text/cairo_handles.h"
#include "report/document/item_geometry.h"

namespace trevolan::report {

namespace {

// The dash pattern for dashed lines, in user units, which are page points.
constexpr double DashOnPoints = 3;
constexpr double DashOffPoints = 2;

void SetSource(cairo_t* cairo, const Colour& colour) {
    cairo_set_source_rgba(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                          colour.alpha / 255.0);
}

// Clamps the radius to half the shorter side, so a radius of 10 on a 12 by 30 box becomes 6. A
// radius of zero or less gives a plain rectangle.
void AddRoundedRectangle(cairo_t* cairo, const PageBox& box, double radius) {
    radius = std::min({radius, box.width / 2, box.height / 2});
    if (radius <= 0) {
        cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
        return;
    }
    double half = std::numbers::pi / 2;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, box.Right() - radius, box.y + radius, radius, -half, 0);
    cairo_arc(cairo, box.Right() - radius, box.Bottom() - radius, radius, 0, half);
    cairo_arc(cairo, box.x + radius, box.Bottom() - radius, radius, half, 2 * half);
    cairo_arc(cairo, box.x + radius, box.y + radius, radius, 2 * half, 3 * half);
    cairo_close_path(cairo);
}

}  // namespace

CairoPlayer::CairoPlayer(cairo_t* cairo, const TextMeasurer& measurer)
    : cairo_(cairo), measurer_(measurer) {}

void CairoPlayer::QueueText(const ShapedText& shaped, double x, double y, const Colour& colour,
                            const PageBox& area) {
    // The queue holds one colour: a text of another colour draws what is already queued first. An
    // empty queue just takes the new colour.
    if (!text_.areas.empty() && !(text_.colour == colour)) {
        FlushText();
    }
    text_.colour = colour;
    for (const GlyphRun& run : shaped.GlyphRuns()) {
        // A linear search by font pointer gathers glyphs of one font from many texts into a single
        // cairo_show_glyphs call.
        auto found =
            std::find_if(text_.fonts.begin(), text_.fonts.end(),
                         [&run](const FontGlyphs& entry) { return entry.font.get() == run.font; });
        if (found == text_.fonts.end()) {
            // The shaped text may leave the measurer's cache before the queue is drawn.
            text_.fonts.push_back({CairoScaledFontPtr(cairo_scaled_font_reference(run.font)), {}});
            found = text_.fonts.end() - 1;
        }
        for (const cairo_glyph_t& glyph : run.glyphs) {
            // Glyph positions are relative to the text origin. Adding x and y makes them page
            // coordinates, because the queue is drawn without a transform.
            found->glyphs.push_back({glyph.index, glyph.x + x, glyph.y + y});
        }
    }
    text_.areas.push_back(area);
}

void CairoPlayer::Uncover(const PaintedArea& area) {
    const std::optional<PageBox>& hole = area.hole;
    bool covers = std::any_of(text_.areas.begin(), text_.areas.end(), [&](const PageBox& text) {
        // A text lying wholly inside a frame's hole is not painted over. Any other overlap with
        // the bounds forces a flush.
        bool inHole = hole && text.x >= hole->x && text.y >= hole->y &&
                      text.Right() <= hole->Right() && text.Bottom() <= hole->Bottom();
        return text.Intersects(area.bounds) && !inHole;
    });
    if (covers) {
        FlushText();
    }
}

void CairoPlayer::FlushText() {
    if (text_.areas.empty()) {
        return;
    }
    cairo_save(cairo_);
    SetSource(cairo_, text_.colour);
    for (FontGlyphs& entry : text_.fonts) {
        if (!entry.glyphs.empty()) {
            cairo_set_scaled_font(cairo_, entry.font.get());
            cairo_show_glyphs(cairo_, entry.glyphs.data(), static_cast<int>(entry.glyphs.size()));
            entry.glyphs.clear();
        }
    }
    cairo_restore(cairo_);
    text_.areas.clear();
}

void CairoPlayer::FinishPage() { FlushText(); }

void CairoPlayer::PlayText(const TextRun& run) {
    if (run.text.empty()) {
        return;
    }
    std::shared_ptr<const ShapedText> shaped =
        measurer_.Shape(run.text, run.style, run.LineLengthPoints());
    TextPlacement placement = PlaceText(run, shaped->Metrics());
    double offset = placement.offset;
    // Only unturned, unclipped, fully opaque texts are queued. Translucent glyphs that overlap
    // would show their drawing order.
    if (run.rotation == TextRotation::None && !placement.clip && run.colour.alpha == 255) {
        PageBox area{run.box.x + offset, run.box.y, placement.extent, shaped->Metrics().height};
        QueueText(*shaped, run.box.x + offset, run.box.y, run.colour, area);
        return;
    }
    // Flushing first keeps earlier queued texts beneath this one, as in list order.
    FlushText();
    cairo_save(cairo_);
    if (placement.clip) {
        cairo_rectangle(cairo_, run.box.x, run.box.y, run.box.width, run.box.height);
        cairo_clip(cairo_);
    }
    // The glyphs get only the horizontal offset here; the matrix from PlaceText supplies the rest
    // of their placement.
    cairo_transform(cairo_, &placement.textToPage);
    SetSource(cairo_, run.colour);
    for (const GlyphRun& glyphRun : shaped->GlyphRuns()) {
        scratch_.clear();
        for (const cairo_glyph_t& glyph : glyphRun.glyphs) {
            scratch_.push_back({glyph.index, glyph.x + offset, glyph.y});
        }
        cairo_set_scaled_font(cairo_, glyphRun.font);
        cairo_show_glyphs(cairo_, scratch_.data(), static_cast<int>(scratch_.size()));
    }
    cairo_restore(cairo_);
}

void CairoPlayer::PlayLine(const Line& line) {
    if (line.widthPoints <= 0) {
        return;
    }
    Uncover({line.Bounds(), std::nullopt});
    cairo_save(cairo_);
    cairo_set_line_width(cairo_, line.widthPoints);
    if (line.style == LineStyle::Dashed) {
        const double dashes[] = {DashOnPoints, DashOffPoints};
        cairo_set_dash(cairo_, dashes, 2, 0);
    }
    SetSource(cairo_, line.colour);
    cairo_move_to(cairo_, line.from.x, line.from.y);
    cairo_line_to(cairo_, line.to.x, line.to.y);
    cairo_stroke(cairo_);
    cairo_restore(cairo_);
}

void CairoPlayer::PlayRectangle(const Rectangle& rectangle) {
    bool stroked = rectangle.strokeWidthPoints > 0;
    if (!stroked && !rectangle.fill) {
        return;
    }
    std::optional<PageBox> hole;
    if (!rectangle.fill) {
        // A frame paints only its outline: texts well inside it are not covered.
        double inset = rectangle.strokeWidthPoints / 2 + rectangle.cornerRadiusPoints;
        hole = PageBox{rectangle.box.x + inset, rectangle.box.y + inset,
                       rectangle.box.width - 2 * inset, rectangle.box.height - 2 * inset};
    }
    Uncover({rectangle.Bounds(), hole});
    cairo_save(cairo_);
    AddRoundedRectangle(cairo_, rectangle.box, rectangle.cornerRadiusPoints);
    if (rectangle.fill) {
        SetSource(cairo_, *rectangle.fill);
        if (stroked) {
            cairo_fill_preserve(cairo_);
        } else {
            cairo_fill(cairo_);
        }
    }
    if (stroked) {
        cairo_set_line_width(cairo_, rectangle.strokeWidthPoints);
        SetSource(cairo_, rectangle.stroke);
        cairo_stroke(cairo_);
    }
    cairo_restore(cairo_);
}

void CairoPlayer::PlayImage(const Image& image) {
    if (!image.image || image.image->WidthPixels() <= 0 || image.image->HeightPixels() <= 0) {
        return;
    }
    PageBox picture = image.PictureBox();
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    Uncover({image.box, std::nullopt});
    cairo_save(cairo_);
    cairo_rectangle(cairo_, image.box.x, image.box.y, image.box.width, image.box.height);
    cairo_clip(cairo_);
    cairo_translate(cairo_, picture.x, picture.y);
    // Each source pixel maps to its share of the picture box: 200 pixels across a 100-point
    // picture give 0.5 point per pixel.
    cairo_scale(cairo_, picture.width / image.image->WidthPixels(),
                picture.height / image.image->HeightPixels());
    cairo_set_source_surface(cairo_, image.image->Surface(), 0, 0);
    cairo_paint(cairo_);
    cairo_restore(cairo_);
}

void CairoPlayer::PlayBarCode(const BarCode& barCode) {
    std::optional<PlacedBarCode> symbol = PlaceBarCode(barCode);
    if (!symbol) {
        return;
    }
    // With a fixed module width the bars may reach past the box.
    FlushText();
    double module = symbol->moduleWidth;
    double symbolLeft = symbol->symbolLeft;
    const PageBox& box = barCode.box;

    cairo_save(cairo_);
    SetSource(cairo_, barCode.colour);
    // Mapping the vector (1, 0) gives the device length of one point along x. A nonzero y part
    // means the axis is turned, so exact rectangles are used.
    double deviceModule = 1;
    double skew = 0;
    cairo_user_to_device_distance(cairo_, &deviceModule, &skew);
    deviceModule *= module;
    // Below a pixel per module no raster can hold the symbol faithfully; it is then drawn as
    // exact rectangles, smoothed, so that it at least keeps to its box.
    if (skew == 0 && deviceModule >= 1) {
        // Whole pixels per module keep every bar and gap in proportion; the symbol stays centred
        // on where it would have been and loses less than a pixel per module.
        double pixelsPerModule = std::floor(deviceModule + 1e-6);
        double left = symbolLeft;
        double top = box.y;
        double right = symbolLeft + symbol->moduleCount * module;
        double bottom = box.Bottom();
        cairo_user_to_device(cairo_, &left, &top);
        cairo_user_to_device(cairo_, &right, &bottom);
        double drawnWidth = pixelsPerModule * symbol->moduleCount;
        // Example: deviceModule 2.6 floors to 2, so 50 modules give 100 pixels. With left 10 and
        // right 140, deviceLeft is round(50/2) = 25, and the bars span 25 to 125 around the same
        // centre, 75.
        double deviceLeft = std::round((left + right - drawnWidth) / 2);
        // Min and max allow for a device space whose y axis points up.
        double deviceTop = std::round(std::min(top, bottom));
        double deviceBottom = std::round(std::max(top, bottom));
        // The corners are already in device pixels, so the rectangles are given there directly,
        // with antialiasing off to keep bar edges sharp.
        cairo_identity_matrix(cairo_);
        cairo_set_antialias(cairo_, CAIRO_ANTIALIAS_NONE);
        for (const BarSpan& bar : symbol->bars) {
            cairo_rectangle(cairo_, deviceLeft + bar.startModule * pixelsPerModule, deviceTop,
                            bar.moduleCount * pixelsPerModule, deviceBottom - deviceTop);
        }
    } else {
        for (const BarSpan& bar : symbol->bars) {
            cairo_rectangle(cairo_, symbolLeft + bar.startModule * module, box.y,
                            bar.moduleCount * module, box.height);
        }
    }
    cairo_fill(cairo_);
    cairo_restore(cairo_);
}

}  // namespace trevolan::report
