/*
 * Translates one page's display items into PDF content-stream operators appended to the caller's
 * string. The constructor flips the coordinate system so that later operators use top-down page
 * points, as the layout does. PdfPageWriter mirrors the fill, stroke, opacity, line width, dash
 * and font in state_ and emits an operator only when a value changes. Save and Restore pair q and
 * Q with a stack of that state, so that after Q the mirrored values again match the reader's
 * graphics state. Fonts, glyphs, opacities and pictures are registered with the shared
 * PdfResources, whose returned indexes name the /F, /G and /I resources.
 */
#include "report/output/pdf_writer_page.h"

#include <algorithm>
#include <cmath>

#include "report/document/item_geometry.h"
#include "report/output/pdf_writer_syntax.h"

namespace trevolan::report {

namespace {

// Dashed lines draw 3 points and skip 2, starting at phase 0.
constexpr double DashOnPoints = 3;
constexpr double DashOffPoints = 2;
// Glyphs stray this far (points) from where the widths put them before a TJ offset moves them
// back to pango's position.
constexpr double GlyphPositionTolerance = 0.01;
// A cubic Bézier's control points this far along the tangents (of the radius) trace a quarter
// circle, as cairo's arcs do.
constexpr double QuarterCircleControl = 0.5522847498307936;

}  // namespace

PdfPageWriter::PdfPageWriter(const TextMeasurer& measurer, PdfResources& resources, PageSize size,
                             std::string& content)
    : measurer_(measurer), resources_(resources), out_(content) {
    // The matrix [1 0 0 -1 0 h] maps y to h − y; for example, on an 842-point page the layout's y
    // = 0 lands at PDF y = 842, the top edge.
    out_ += "1 0 0 -1 0 ";
    AppendPdfNumber(out_, size.height);
    out_ += " cm\n";
}

void PdfPageWriter::Save() {
    out_ += "q\n";
    saved_.push_back(state_);
}

// Must follow a matching Save; it pops the state that Save pushed.
void PdfPageWriter::Restore() {
    out_ += "Q\n";
    state_ = saved_.back();
    saved_.pop_back();
}

// Channels from 0 to 255 become operands from 0 to 1; for example, 128 becomes 128/255.
void PdfPageWriter::AppendColour(const Colour& colour) {
    AppendPdfOperands(out_, {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0});
}

void PdfPageWriter::SetFill(const Colour& colour) {
    // Alpha is not compared here, because SetOpacity tracks it separately.
    if (colour.red != state_.fill.red || colour.green != state_.fill.green ||
        colour.blue != state_.fill.blue) {
        AppendColour(colour);
        out_ += "rg\n";
        state_.fill = colour;
    }
}

void PdfPageWriter::SetStroke(const Colour& colour) {
    if (colour.red != state_.stroke.red || colour.green != state_.stroke.green ||
        colour.blue != state_.stroke.blue) {
        AppendColour(colour);
        out_ += "RG\n";
        state_.stroke = colour;
    }
}

void PdfPageWriter::SetOpacity(std::uint8_t fill, std::uint8_t stroke) {
    // Fill and stroke alpha share one ExtGState, so a change to either emits the /G name for the
    // pair.
    if (fill != state_.fillAlpha || stroke != state_.strokeAlpha) {
        out_ += "/G";
        AppendPdfInteger(out_, resources_.UseOpacity(fill, stroke));
        out_ += " gs\n";
        state_.fillAlpha = fill;
        state_.strokeAlpha = stroke;
    }
}

void PdfPageWriter::SetLineWidth(double width) {
    if (width != state_.lineWidth) {
        AppendPdfNumber(out_, width);
        out_ += " w\n";
        state_.lineWidth = width;
    }
}

void PdfPageWriter::SetDashed(bool dashed) {
    if (dashed != state_.dashed) {
        if (dashed) {
            out_ += '[';
            AppendPdfNumber(out_, DashOnPoints);
            out_ += ' ';
            AppendPdfNumber(out_, DashOffPoints);
            out_ += "] 0 d\n";
        } else {
            out_ += "[] 0 d\n";
        }
        state_.dashed = dashed;
    }
}

void PdfPageWriter::AppendPoint(double x, double y) { AppendPdfOperands(out_, {x, y}); }

void PdfPageWriter::AppendBox(const PageBox& box) {
    AppendPdfOperands(out_, {box.x, box.y, box.width, box.height});
    out_ += "re\n";
}

void PdfPageWriter::AppendRoundedBox(const PageBox& box, double radius) {
    // The radius is capped at half the shorter side; for example, a 20 × 10 box with radius 8 uses
    // 5. A cap at zero or below falls back to a plain rectangle.
    radius = std::min({radius, box.width / 2, box.height / 2});
    if (radius <= 0) {
        AppendBox(box);
        return;
    }
    // Clockwise on the page from the top edge, as cairo's arcs run.
    double control = radius * (1 - QuarterCircleControl);
    double left = box.x;
    double top = box.y;
    double right = box.Right();
    double bottom = box.Bottom();
    // Each corner is one cubic from the end of one edge to the start of the next, with control
    // points radius × (1 − 0.5523) from the corner; for example, radius 10 puts them 4.48 away.
    AppendPoint(right - radius, top);
    out_ += "m\n";
    AppendPoint(right - control, top);
    AppendPoint(right, top + control);
    AppendPoint(right, top + radius);
    out_ += "c\n";
    AppendPoint(right, bottom - radius);
    out_ += "l\n";
    AppendPoint(right, bottom - control);
    AppendPoint(right - control, bottom);
    AppendPoint(right - radius, bottom);
    out_ += "c\n";
    AppendPoint(left + radius, bottom);
    out_ += "l\n";
    AppendPoint(left + control, bottom);
    AppendPoint(left, bottom - control);
    AppendPoint(left, bottom - radius);
    out_ += "c\n";
    AppendPoint(left, top + radius);
    out_ += "l\n";
    AppendPoint(left, top + control);
    AppendPoint(left + control, top);
    AppendPoint(left + radius, top);
    // The h operator closes the path back to its start on the top edge.
    out_ += "c\nh\n";
}

void PdfPageWriter::WriteGlyphs(const GlyphRun& run, double x, double y) {
    if (run.glyphs.empty()) {
        return;
    }
    // Registers the run's font and returns its resource index, text matrix and emboldening for
    // this file.
    const PdfFontUse& font = resources_.UseFont(run.font);
    const double* matrix = font.matrix;
    bool embolden = font.emboldenWidth > 0;
    // For synthetic bold, mode 2 fills and then strokes each glyph with the fill colour, fill
    // alpha and emboldenWidth, thickening its outline. Save keeps these stroke settings from
    // outliving the run.
    if (embolden) {
        Save();
        SetOpacity(state_.fillAlpha, state_.fillAlpha);
        SetStroke(state_.fill);
        SetLineWidth(font.emboldenWidth);
        // Round joins: FreeType's widening grows no spikes at sharp corners.
        out_ += "1 j\n";
    }
    out_ += "BT\n";
    if (embolden) {
        out_ += "2 Tr\n";
    }
    // Size 1 is used because each Tm carries the real size in its matrix. Tf belongs to the
    // graphics state, so a font set inside the emboldening Save is forgotten at Restore, together
    // with state_.font.
    if (font.fontIndex != state_.font) {
        out_ += "/F";
        AppendPdfInteger(out_, font.fontIndex);
        out_ += " 1 Tf\n";
        state_.font = font.fontIndex;
    }
    // Glyphs follow each other by their widths along a horizontal baseline; a glyph elsewhere
    // (a new line, a mark above a letter, kerning) gets an offset or a new text matrix.
    bool advancesAlongX = matrix[0] > 0 && matrix[1] == 0;
    bool open = false;
    double lineY = 0;
    double penX = 0;
    for (const cairo_glyph_t& glyph : run.glyphs) {
        // Glyph indexes above 0xffff are clamped to 0xffff.
        auto id = static_cast<unsigned>(std::min<unsigned long>(glyph.index, 0xffff));
        double glyphX = x + glyph.x + font.emboldenShift[0];
        double glyphY = y + glyph.y + font.emboldenShift[1];
        // A new Tm and TJ array start at the first glyph, at each change of baseline, and at every
        // glyph when the matrix is rotated, mirrored or skewed.
        if (!open || glyphY != lineY || !advancesAlongX) {
            if (open) {
                out_ += ")]TJ\n";
            }
            out_ += font.matrixOperands;
            AppendPoint(glyphX, glyphY);
            out_ += "Tm\n[(";
            open = true;
            lineY = glyphY;
            penX = glyphX;
        } else if (std::abs(glyphX - penX) > GlyphPositionTolerance) {
            // TJ offsets are thousandths of the text space, and move glyphs back for positive
            // numbers.
            double offset = std::round((penX - glyphX) * 1000 / matrix[0] * 100) / 100;
            // Example: with matrix[0] = 10, the pen at 100.0 and the glyph at 100.5, offset = −0.5
            // × 1000 / 10 = −50, which moves the glyph 0.5 points to the right.
            out_ += ')';
            AppendPdfNumber(out_, offset, 2);
            out_ += '(';
            // The pen follows the rounded offset, which is where the reader will put the glyph, so
            // rounding is corrected by a later offset once it passes the tolerance.
            penX -= offset * matrix[0] / 1000;
        }
        AppendPdfLiteralCode(out_, id);
        // Widths are thousandths of the font unit, scaled by the matrix's x scale, just as the
        // reader advances.
        penX += font.subsetter->Width(id) * matrix[0] / 1000;
        // Marks the glyph for inclusion in the font subset.
        resources_.UseGlyph(font.fontIndex, id);
    }
    out_ += ")]TJ\nET\n";
    if (embolden) {
        Restore();
    }
}

void PdfPageWriter::PlayText(const TextRun& run) {
    if (run.text.empty()) {
        return;
    }
    // The text is shaped by the measurer with the run's style and line length, and its metrics
    // then decide the placement.
    std::shared_ptr<const ShapedText> shaped =
        measurer_.Shape(run.text, run.style, run.LineLengthPoints());
    TextPlacement placement = PlaceText(run, shaped->Metrics());
    bool turned = run.rotation != TextRotation::None;
    // Rotation and clipping change the graphics state, so they go inside q and Q; an upright,
    // unclipped run changes only mirrored values.
    bool isolated = turned || placement.clip;
    if (isolated) {
        Save();
    }
    if (placement.clip) {
        AppendBox(run.box);
        out_ += "W n\n";
    }
    double x = placement.offset;
    double y = 0;
    // A turned run's glyphs sit in text coordinates and textToPage maps them to the page;
    // otherwise the box origin is added to each position.
    if (turned) {
        const cairo_matrix_t& turn = placement.textToPage;
        AppendPdfOperands(out_, {turn.xx, turn.yx, turn.xy, turn.yy});
        AppendPoint(turn.x0, turn.y0);
        out_ += "cm\n";
    } else {
        x += run.box.x;
        y += run.box.y;
    }
    // Text is only filled, so stroke alpha keeps its current value and no needless /G is emitted.
    SetOpacity(run.colour.alpha, state_.strokeAlpha);
    SetFill(run.colour);
    for (const GlyphRun& glyphRun : shaped->GlyphRuns()) {
        WriteGlyphs(glyphRun, x, y);
    }
    if (isolated) {
        Restore();
    }
}

void PdfPageWriter::PlayLine(const Line& line) {
    if (line.widthPoints <= 0) {
        return;
    }
    SetOpacity(state_.fillAlpha, line.colour.alpha);
    SetStroke(line.colour);
    SetLineWidth(line.widthPoints);
    SetDashed(line.style == LineStyle::Dashed);
    AppendPoint(line.from.x, line.from.y);
    out_ += "m ";
    AppendPoint(line.to.x, line.to.y);
    out_ += "l S\n";
}

void PdfPageWriter::PlayRectangle(const Rectangle& rectangle) {
    bool stroked = rectangle.strokeWidthPoints > 0;
    if (!stroked && !rectangle.fill) {
        return;
    }
    // An alpha that is not in use is passed as the current one, so it cannot cause a new /G.
    SetOpacity(rectangle.fill ? rectangle.fill->alpha : state_.fillAlpha,
               stroked ? rectangle.stroke.alpha : state_.strokeAlpha);
    if (rectangle.fill) {
        SetFill(*rectangle.fill);
    }
    if (stroked) {
        SetStroke(rectangle.stroke);
        SetLineWidth(rectangle.strokeWidthPoints);
        SetDashed(false);
    }
    AppendRoundedBox(rectangle.box, rectangle.cornerRadiusPoints);
    // B fills and then strokes, f only fills, and S only strokes.
    out_ += rectangle.fill ? (stroked ? "B\n" : "f\n") : "S\n";
}

void PdfPageWriter::PlayImage(const Image& image) {
    if (!image.image || image.image->WidthPixels() <= 0 || image.image->HeightPixels() <= 0) {
        return;
    }
    PageBox picture = image.PictureBox();
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    int index = resources_.UseImage(image.image);
    Save();
    // The picture is clipped to the item's box, since its picture box may reach beyond it.
    AppendBox(image.box);
    out_ += "W n\n";
    // An image fills the unit square with its first row at the top, which is y = 1.
    AppendPoint(picture.width, 0);
    AppendPoint(0, -picture.height);
    AppendPoint(picture.x, picture.Bottom());
    // Restore undoes both the clip and the matrix.
    out_ += "cm\n/I";
    AppendPdfInteger(out_, index);
    out_ += " Do\n";
    Restore();
}

void PdfPageWriter::PlayBarCode(const BarCode& barCode) {
    std::optional<PlacedBarCode> symbol = PlaceBarCode(barCode);
    if (!symbol || symbol->bars.empty()) {
        return;
    }
    SetOpacity(barCode.colour.alpha, state_.strokeAlpha);
    SetFill(barCode.colour);
    // All bars form one path, filled once. Each spans the full box height, starting at symbolLeft
    // plus its start module times the module width; for example, start 11 at 0.33 points per
    // module is 3.63 points right.
    for (const BarSpan& bar : symbol->bars) {
        AppendBox({symbol->symbolLeft + bar.startModule * symbol->moduleWidth, barCode.box.y,
                   bar.moduleCount * symbol->moduleWidth, barCode.box.height});
    }
    out_ += "f\n";
}

}  // namespace trevolan::report
