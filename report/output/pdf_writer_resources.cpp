#include "report/output/pdf_writer_resources.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>

#include "report/output/pdf_writer_syntax.h"

namespace trevolan::report {

namespace {

// The stroke FreeType's emboldening adds, as a share of the em.
constexpr double SyntheticBoldShare = 1.0 / 24;

}  // namespace

const PdfFontUse& PdfResources::UseFont(cairo_scaled_font_t* font) {
    // Every text asks, and a page draws with a dozen sizes and styles.
    if (auto known = scaledFonts_.find(font); known != scaledFonts_.end()) {
        return known->second.use;
    }
    std::shared_ptr<PdfFontSubsetter> subsetter = PdfFontSubsetter::ForFont(font);
    auto known = std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& existing) {
        return existing.subsetter == subsetter;
    });
    if (known == fonts_.end()) {
        fonts_.push_back({subsetter, {}});
        known = fonts_.end() - 1;
    }
    PdfFontUse use;
    use.fontIndex = static_cast<int>(known - fonts_.begin());
    use.subsetter = subsetter.get();
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(font, &matrix);
    // Cairo's font space runs y down, glyph space y up. A made-up italic is a slant in this
    // matrix (fontconfig's); a made-up bold is a flag on the face.
    use.matrix[0] = matrix.xx;
    use.matrix[1] = matrix.yx;
    use.matrix[2] = -matrix.xy;
    use.matrix[3] = -matrix.yy;
    unsigned synthesis = cairo_ft_font_face_get_synthesize(cairo_scaled_font_get_font_face(font));
    if ((synthesis & CAIRO_FT_SYNTHESIZE_BOLD) != 0) {
        // FreeType widens the outline by a share of the em on both sides and raises its top
        // while the baseline stays: a stroke that wide, the glyph moved up by half of it.
        use.emboldenWidth = std::abs(matrix.yy) * SyntheticBoldShare;
        double half = SyntheticBoldShare / 2;
        use.emboldenShift[0] = use.matrix[2] * half;
        use.emboldenShift[1] = use.matrix[3] * half;
    }
    for (double value : use.matrix) {
        AppendPdfNumber(use.matrixOperands, value, 4);
        use.matrixOperands += ' ';
    }
    ScaledFont entry{CairoScaledFontPtr(cairo_scaled_font_reference(font)), std::move(use)};
    return scaledFonts_.emplace(font, std::move(entry)).first->second.use;
}

int PdfResources::UseImage(const std::shared_ptr<const DecodedImage>& image) {
    auto found = std::find(images_.begin(), images_.end(), image);
    if (found == images_.end()) {
        images_.push_back(image);
        found = images_.end() - 1;
    }
    return static_cast<int>(found - images_.begin());
}

int PdfResources::UseOpacity(std::uint8_t fill, std::uint8_t stroke) {
    auto found = std::find_if(opacities_.begin(), opacities_.end(), [&](const Opacity& existing) {
        return existing.fill == fill && existing.stroke == stroke;
    });
    if (found == opacities_.end()) {
        opacities_.push_back({fill, stroke});
        found = opacities_.end() - 1;
    }
    return static_cast<int>(found - opacities_.begin());
}

}  // namespace trevolan::report
