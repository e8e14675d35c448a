#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "report/cairo_handles.h"
#include "report/document.h"

namespace trevolan::report {

// Walks a page's display list and hands each item to the method for its kind, then tells the
// player that the page is over.
class DisplayListPlayer {
public:
    virtual ~DisplayListPlayer() = default;
    void Play(const Page& page);

protected:
    virtual void FinishPage() {}
    virtual void PlayText(const TextRun& run) = 0;
    virtual void PlayLine(const Line& line) = 0;
    virtual void PlayRectangle(const Rectangle& rectangle) = 0;
    virtual void PlayImage(const Image& image) = 0;
    virtual void PlayBarCode(const BarCode& barCode) = 0;
};

// Vector targets (PDF) get bars as exact rectangles; pixel targets (preview, raster printers) get
// bars snapped to whole device pixels and drawn without antialiasing, so scanners read them.
enum class CairoTarget { Vector, Pixels };

// Draws display lists on a cairo context whose user space is page points (scale it beforehand
// for a zoom or a resolution). Text is drawn as the glyphs pango placed in the document
// measurer's shaped texts.
//
// In a PDF each cairo call costs far more than the glyphs it draws, so opaque texts of one colour
// that need no turning or clipping are queued and drawn together, one call per font; their order
// among themselves cannot show. An item that would paint over a queued text draws the queue
// first, so the page looks exactly as if every item were drawn in the list's order. The context's
// state is left as it was found.
class CairoPlayer : public DisplayListPlayer {
public:
    CairoPlayer(cairo_t* cairo, const TextMeasurer& measurer, CairoTarget target);

protected:
    void FinishPage() override;
    void PlayText(const TextRun& run) override;
    void PlayLine(const Line& line) override;
    void PlayRectangle(const Rectangle& rectangle) override;
    void PlayImage(const Image& image) override;
    void PlayBarCode(const BarCode& barCode) override;

private:
    // Where an item paints: its bounds, less the hole of a stroked frame.
    struct PaintedArea {
        PageBox bounds;
        std::optional<PageBox> hole;
    };
    struct FontGlyphs {
        CairoScaledFontPtr font;
        std::vector<cairo_glyph_t> glyphs;
    };
    struct TextQueue {
        std::vector<FontGlyphs> fonts;
        std::vector<PageBox> areas;
        Colour colour;
    };

    void QueueText(const ShapedText& shaped, double x, double y, const Colour& colour,
                   const PageBox& area);
    // Draws the queued texts when the area would paint over one of them.
    void Uncover(const PaintedArea& area);
    void FlushText();

    cairo_t* cairo_;
    const TextMeasurer& measurer_;
    CairoTarget target_;
    TextQueue text_;
    std::vector<cairo_glyph_t> scratch_;
};

}  // namespace trevolan::report
