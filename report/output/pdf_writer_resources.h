#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/document/image_loader.h"
#include "report/output/pdf_font_subset.h"
#include "report/output/pdf_font_subsetter.h"
#include "report/text/cairo_handles.h"

namespace trevolan::report {

// How text in one of pango's fonts is drawn in the PDF.
struct PdfFontUse {
    // The document font (/F<index>) and its subsetter.
    int fontIndex = 0;
    PdfFontSubsetter* subsetter = nullptr;
    // Glyph space (em, y up) to the text's space, as the text matrix takes it: the size, and
    // the slant of a made-up italic.
    double matrix[4] = {1, 0, 0, 1};
    // The matrix as the text matrix operator's first four operands, "6 0 0 -6 ", written once
    // per font instead of at every line of text.
    std::string matrixOperands;
    // A bold made up from the regular face is drawn filled and stroked this wide, each glyph
    // moved by emboldenShift (points) so that it grows as FreeType's made-up bold does.
    double emboldenWidth = 0;
    double emboldenShift[2] = {0, 0};
};

// What the pages of one document draw with: fonts with the glyphs used from each, pictures and
// opacities. Pages name them /F<n>, /I<n> and /G<n>; the writer writes them once, after the
// pages, into one resource dictionary that every page shares.
class PdfResources {
public:
    struct Font {
        std::shared_ptr<PdfFontSubsetter> subsetter;
        PdfGlyphSet glyphs;
    };
    struct Opacity {
        std::uint8_t fill;
        std::uint8_t stroke;
    };

    // The reference stays valid as long as the resources.
    const PdfFontUse& UseFont(cairo_scaled_font_t* font);
    void UseGlyph(int fontIndex, unsigned glyph) { fonts_[fontIndex].glyphs.Add(glyph); }
    int UseImage(const std::shared_ptr<const DecodedImage>& image);
    int UseOpacity(std::uint8_t fill, std::uint8_t stroke);

    const std::vector<Font>& Fonts() const { return fonts_; }
    const std::vector<std::shared_ptr<const DecodedImage>>& Images() const { return images_; }
    const std::vector<Opacity>& Opacities() const { return opacities_; }

private:
    struct ScaledFont {
        // Held so that the address is not reused for another font while the document is written.
        CairoScaledFontPtr font;
        PdfFontUse use;
    };

    std::unordered_map<cairo_scaled_font_t*, ScaledFont> scaledFonts_;
    std::vector<Font> fonts_;
    std::vector<std::shared_ptr<const DecodedImage>> images_;
    std::vector<Opacity> opacities_;
};

}  // namespace trevolan::report
