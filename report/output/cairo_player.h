#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "report/text/cairo_handles.h"
#include "report/document/display_list_player.h"

namespace trevolan::report {

// Draws display lists on a cairo context over pixels (preview, raster printers, the designer)
// whose user space is page points (scale it beforehand for a zoom or a resolution). Text is drawn
// as the glyphs pango placed in the document measurer's shaped texts. Bars are snapped to whole
// device pixels and drawn without antialiasing, so scanners read them.
//
// Each cairo call costs far more than the glyphs it draws, so opaque texts of one colour that
// need no turning or clipping are queued and drawn together, one call per font; their order
// among themselves cannot show. An item that would paint over a queued text draws the queue
// first, so the page looks exactly as if every item were drawn in the list's order. The context's
// state is left as it was found.
class CairoPlayer : public DisplayListPlayer {
public:
    CairoPlayer(cairo_t* cairo, const TextMeasurer& measurer);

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
    TextQueue text_;
    std::vector<cairo_glyph_t> scratch_;
};

}  // namespace trevolan::report
