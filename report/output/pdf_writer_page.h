#pragma once

#include <string>
#include <vector>

#include "report/document/display_list_player.h"
#include "report/output/pdf_writer_resources.h"

namespace trevolan::report {

// Writes a page's display list as the operators of its PDF content stream. User space is turned
// to the document's (points from the top-left corner, y down) once at the start, so items are
// written in their own coordinates. Text is drawn as the glyphs pango placed in the measurer's
// shaped texts, by glyph id, at their exact positions. Colours, line widths and dashes are
// written only when they change.
class PdfPageWriter : public DisplayListPlayer {
public:
    PdfPageWriter(const TextMeasurer& measurer, PdfResources& resources, PageSize size,
                  std::string& content);

protected:
    void PlayText(const TextRun& run) override;
    void PlayLine(const Line& line) override;
    void PlayRectangle(const Rectangle& rectangle) override;
    void PlayImage(const Image& image) override;
    void PlayBarCode(const BarCode& barCode) override;

private:
    // What the content stream has set so far (PDF's initial state to begin with).
    struct State {
        Colour fill = Black;
        Colour stroke = Black;
        std::uint8_t fillAlpha = 255;
        std::uint8_t strokeAlpha = 255;
        double lineWidth = 1;
        bool dashed = false;
        int font = -1;
    };

    void Save();
    void Restore();
    void SetFill(const Colour& colour);
    void SetStroke(const Colour& colour);
    void SetOpacity(std::uint8_t fill, std::uint8_t stroke);
    void SetLineWidth(double width);
    void SetDashed(bool dashed);
    void AppendColour(const Colour& colour);
    void AppendPoint(double x, double y);
    void AppendBox(const PageBox& box);
    void AppendRoundedBox(const PageBox& box, double radius);
    // One font's glyphs of a shaped text, with the text's origin at (x, y).
    void WriteGlyphs(const GlyphRun& run, double x, double y);

    const TextMeasurer& measurer_;
    PdfResources& resources_;
    std::string& out_;
    State state_;
    std::vector<State> saved_;
};

}  // namespace trevolan::report
