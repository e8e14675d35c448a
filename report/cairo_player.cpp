/*
 * Plays a page's display list onto a cairo context, one item at a time in page order, so later
 * items paint over earlier ones. Opaque, unrotated, unclipped text is not drawn at once but
 * queued, so glyphs of one colour go out in one show call per font. The queue is flushed when the
 * colour changes, when a line, rectangle or image would paint over a queued text's area, before
 * text drawn directly, before a bar code, and at the end of the page. Bar codes are encoded by
 * Zint into spans of modules and filled as rectangles, snapped to whole device pixels when the
 * target is pixels.
 */
#include "report/cairo_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "report/cairo_handles.h"
#include "report/zint_handles.h"

namespace trevolan::report {

namespace {

// Dash pattern of LineStyle::Dashed, in points: 3 drawn, then 2 left blank.
constexpr double DashOnPoints = 3;
constexpr double DashOffPoints = 2;

// Colour channels run 0–255 and cairo takes 0–1, so 128 becomes about 0.502.
void SetSource(cairo_t* cairo, const Colour& colour) {
    cairo_set_source_rgba(cairo, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                          colour.alpha / 255.0);
}

// The share of spare width put before the content: with 20 points to spare, centring puts 10
// before it.
double AlignmentFactor(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Left:
            return 0;
        case HorizontalAlignment::Centre:
            return 0.5;
        case HorizontalAlignment::Right:
            return 1;
    }
    return 0;
}

// Moves the origin to where the first line starts and turns the axes so that x runs along the
// lines and y down through them.
void TurnToText(cairo_t* cairo, const TextRun& run) {
    const PageBox& box = run.box;
    switch (run.rotation) {
        case TextRotation::None:
            cairo_translate(cairo, box.x, box.y);
            break;
        // The first line starts at the box's bottom-left and runs upward, so the origin moves
        // there before the quarter turn.
        case TextRotation::Ccw90:
            cairo_translate(cairo, box.x, box.Bottom());
            cairo_rotate(cairo, -std::numbers::pi / 2);
            break;
        case TextRotation::Ccw180:
            cairo_translate(cairo, box.Right(), box.Bottom());
            cairo_rotate(cairo, std::numbers::pi);
            break;
        case TextRotation::Ccw270:
            cairo_translate(cairo, box.Right(), box.y);
            cairo_rotate(cairo, std::numbers::pi / 2);
            break;
    }
}

void AddRoundedRectangle(cairo_t* cairo, const PageBox& box, double radius) {
    // Clamped so arcs of facing corners never overlap: a 10×4 box asking for radius 5 gets 2; zero
    // or less gives a square-cornered rectangle.
    radius = std::min({radius, box.width / 2, box.height / 2});
    if (radius <= 0) {
        cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
        return;
    }
    double half = std::numbers::pi / 2;
    // Starts a fresh sub-path so no line joins the first arc to an earlier current point; the
    // corners then go round from the top-right.
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, box.Right() - radius, box.y + radius, radius, -half, 0);
    cairo_arc(cairo, box.Right() - radius, box.Bottom() - radius, radius, 0, half);
    cairo_arc(cairo, box.x + radius, box.Bottom() - radius, radius, half, 2 * half);
    cairo_arc(cairo, box.x + radius, box.y + radius, radius, 2 * half, 3 * half);
    cairo_close_path(cairo);
}

// The dark bars of a Code 128 symbol as spans of whole modules from its left edge.
struct BarSpan {
    int startModule;
    int moduleCount;
};

struct EncodedSymbol {
    int moduleCount = 0;
    std::vector<BarSpan> bars;
};

// Throws ReportError when Zint cannot make a symbol, and through CheckZint when the data cannot be
// encoded; without vector output the bars stay empty.
EncodedSymbol EncodeCode128(const std::string& data) {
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
    EncodedSymbol encoded;
    encoded.moduleCount = symbol->width;
    if (symbol->vector == nullptr || symbol->width <= 0 || symbol->vector->width <= 0) {
        return encoded;
    }
    // Zint's vector units are a fixed multiple of the module; bring them back to modules.
    double unitsPerModule = symbol->vector->width / symbol->width;
    for (zint_vector_rect* rectangle = symbol->vector->rectangles; rectangle != nullptr;
         rectangle = rectangle->next) {
        int start = static_cast<int>(std::lround(rectangle->x / unitsPerModule));
        int count = static_cast<int>(std::lround(rectangle->width / unitsPerModule));
        // A rectangle rounding to no whole module is dropped.
        if (count > 0) {
            encoded.bars.push_back({start, count});
        }
    }
    return encoded;
}

}  // namespace

// The last branch takes whatever alternative is left, bar codes; FinishPage then draws any text
// still queued.
void DisplayListPlayer::Play(const Page& page) {
    for (const DisplayItem& item : page.items) {
        std::visit(
            [this](const auto& value) {
                using Item = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Item, TextRun>) {
                    PlayText(value);
                } else if constexpr (std::is_same_v<Item, Line>) {
                    PlayLine(value);
                } else if constexpr (std::is_same_v<Item, Rectangle>) {
                    PlayRectangle(value);
                } else if constexpr (std::is_same_v<Item, Image>) {
                    PlayImage(value);
                } else {
                    PlayBarCode(value);
                }
            },
            item);
    }
    FinishPage();
}

CairoPlayer::CairoPlayer(cairo_t* cairo, const TextMeasurer& measurer, CairoTarget target)
    : cairo_(cairo), measurer_(measurer), target_(target) {}

void CairoPlayer::QueueText(const ShapedText& shaped, double x, double y, const Colour& colour,
                            const PageBox& area) {
    // The queue holds one source colour, so text of another colour first draws what is queued.
    if (!text_.areas.empty() && !(text_.colour == colour)) {
        FlushText();
    }
    text_.colour = colour;
    for (const GlyphRun& run : shaped.GlyphRuns()) {
        auto found =
            std::find_if(text_.fonts.begin(), text_.fonts.end(),
                         [&run](const FontGlyphs& entry) { return entry.font.get() == run.font; });
        // Fonts are matched by scaled-font pointer, so each distinct font gets one entry and its
        // glyphs, moved by x and y onto the page, are shown together.
        if (found == text_.fonts.end()) {
            // The shaped text may leave the measurer's cache before the queue is drawn.
            text_.fonts.push_back({CairoScaledFontPtr(cairo_scaled_font_reference(run.font)), {}});
            found = text_.fonts.end() - 1;
        }
        for (const cairo_glyph_t& glyph : run.glyphs) {
            found->glyphs.push_back({glyph.index, glyph.x + x, glyph.y + y});
        }
    }
    // This area is what Uncover tests later painting against.
    text_.areas.push_back(area);
}

void CairoPlayer::Uncover(const PaintedArea& area) {
    const std::optional<PageBox>& hole = area.hole;
    // A queued text counts as covered when its area meets the painted bounds and does not lie
    // wholly inside the hole.
    bool covers = std::any_of(text_.areas.begin(), text_.areas.end(), [&](const PageBox& text) {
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
    // Save and restore keep the source colour and font from reaching later drawing; font entries
    // stay in the list with their glyphs cleared, for later queues to reuse.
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
    double lineLength = run.LineLengthPoints();
    std::shared_ptr<const ShapedText> shaped = measurer_.Shape(run.text, run.style, lineLength);
    const TextMetrics& metrics = shaped->Metrics();
    bool sideways = run.rotation == TextRotation::Ccw90 || run.rotation == TextRotation::Ccw270;
    double depth = sideways ? run.box.width : run.box.height;
    // Clipping costs a graphics state in the PDF, so only text that overflows its box pays it.
    bool clip =
        run.clip == ClipMode::ToBox && (metrics.width > lineLength || metrics.height > depth);
    // Wrapped text is aligned by pango inside the line length; unwrapped text is one block
    // placed here, its lines aligned among themselves by pango.
    double offset = 0;
    // Wrapped text is aligned by pango across the whole line length, so its area spans at least
    // that length.
    double extent = std::max(lineLength, metrics.width);
    if (run.style.wrap == WordWrap::Off) {
        // Example: line length 100, text 60 wide, right-aligned: offset 40, area 60 wide.
        offset = (lineLength - metrics.width) * AlignmentFactor(run.style.alignment);
        extent = metrics.width;
    }
    // Rotated, clipped or translucent text is drawn at once instead, after flushing, so text
    // queued before it stays beneath it.
    if (run.rotation == TextRotation::None && !clip && run.colour.alpha == 255) {
        PageBox area{run.box.x + offset, run.box.y, extent, metrics.height};
        QueueText(*shaped, run.box.x + offset, run.box.y, run.colour, area);
        return;
    }
    FlushText();
    cairo_save(cairo_);
    if (clip) {
        cairo_rectangle(cairo_, run.box.x, run.box.y, run.box.width, run.box.height);
        cairo_clip(cairo_);
    }
    TurnToText(cairo_, run);
    SetSource(cairo_, run.colour);
    for (const GlyphRun& glyphRun : shaped->GlyphRuns()) {
        // One reused buffer holds each run's glyphs moved by the alignment offset.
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
    // A line of no width draws nothing and leaves the queue alone.
    if (line.widthPoints <= 0) {
        return;
    }
    // Flushes covered text first, so the line lands on top as the list orders.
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
            // The path is preserved so the outline is stroked over the same shape.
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
    // Images without pixels, or with an empty picture box, draw nothing and flush nothing.
    if (!image.image || image.image->WidthPixels() <= 0 || image.image->HeightPixels() <= 0) {
        return;
    }
    PageBox picture = image.PictureBox();
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    Uncover({image.box, std::nullopt});
    cairo_save(cairo_);
    // The clip cuts a picture box larger than the item's box at the box's edges.
    cairo_rectangle(cairo_, image.box.x, image.box.y, image.box.width, image.box.height);
    cairo_clip(cairo_);
    cairo_translate(cairo_, picture.x, picture.y);
    // Maps image pixels onto the picture box: 200 pixels into 100 points scales by 0.5.
    cairo_scale(cairo_, picture.width / image.image->WidthPixels(),
                picture.height / image.image->HeightPixels());
    // A surface pattern painted whole keeps its JPEG mime data, so the PDF embeds the JPEG.
    cairo_set_source_surface(cairo_, image.image->Surface(), 0, 0);
    cairo_paint(cairo_);
    cairo_restore(cairo_);
}

void CairoPlayer::PlayBarCode(const BarCode& barCode) {
    // Zint refuses empty input, and an empty field means there is nothing to print.
    if (barCode.data.empty() || barCode.box.width <= 0 || barCode.box.height <= 0) {
        return;
    }
    // Can throw when the data cannot be encoded as Code 128.
    EncodedSymbol symbol = EncodeCode128(barCode.data);
    if (symbol.moduleCount <= 0) {
        return;
    }
    // With a fixed module width the bars may reach past the box.
    FlushText();
    // A negative quiet zone counts as none.
    int quiet = std::max(barCode.quietZoneModules, 0);
    int totalModules = symbol.moduleCount + 2 * quiet;
    // Example: 67 modules with 10 quiet on each side make 87; a box 174 points wide then gives 2
    // points per module and no slack. A fixed module width can make slack negative.
    double module = barCode.moduleWidthPoints > 0 ? barCode.moduleWidthPoints
                                                  : barCode.box.width / totalModules;
    double slack = barCode.box.width - totalModules * module;
    double symbolLeft = barCode.box.x + slack * AlignmentFactor(barCode.alignment) + quiet * module;
    const PageBox& box = barCode.box;

    cairo_save(cairo_);
    SetSource(cairo_, barCode.colour);
    double deviceModule = 1;
    double skew = 0;
    // Measures one unit along x in device space; a nonzero skew means the page is rotated or
    // sheared, and the bars are then drawn as paths.
    cairo_user_to_device_distance(cairo_, &deviceModule, &skew);
    deviceModule *= module;
    // Below a pixel per module no raster can hold the symbol faithfully; it is then drawn like
    // vector output, smoothed, so that it at least keeps to its box.
    if (target_ == CairoTarget::Pixels && skew == 0 && deviceModule >= 1) {
        // Whole pixels per module keep every bar and gap in proportion; the symbol stays centred
        // on where it would have been and loses less than a pixel per module.
        double pixelsPerModule = std::floor(deviceModule + 1e-6);
        double left = symbolLeft;
        double top = box.y;
        double right = symbolLeft + symbol.moduleCount * module;
        double bottom = box.Bottom();
        cairo_user_to_device(cairo_, &left, &top);
        cairo_user_to_device(cairo_, &right, &bottom);
        double drawnWidth = pixelsPerModule * symbol.moduleCount;
        // Example: device edges 100 and 300 with 67 modules at 2 pixels give 134 drawn, so the
        // symbol starts at round((400 − 134) / 2) = 133.
        double deviceLeft = std::round((left + right - drawnWidth) / 2);
        double deviceTop = std::round(std::min(top, bottom));
        double deviceBottom = std::round(std::max(top, bottom));
        // Rectangles are then given in device pixels, and with antialiasing off every edge falls
        // on a pixel boundary.
        cairo_identity_matrix(cairo_);
        cairo_set_antialias(cairo_, CAIRO_ANTIALIAS_NONE);
        for (const BarSpan& bar : symbol.bars) {
            cairo_rectangle(cairo_, deviceLeft + bar.startModule * pixelsPerModule, deviceTop,
                            bar.moduleCount * pixelsPerModule, deviceBottom - deviceTop);
        }
    } else {
        for (const BarSpan& bar : symbol.bars) {
            cairo_rectangle(cairo_, symbolLeft + bar.startModule * module, box.y,
                            bar.moduleCount * module, box.height);
        }
    }
    // One fill paints every bar in the current path.
    cairo_fill(cairo_);
    cairo_restore(cairo_);
}

}  // namespace trevolan::report
