#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trevolan::report {

class TextMeasurerCache;

enum class HorizontalAlignment { Left, Centre, Right };
enum class WordWrap { Off, On };

// A font as templates name it ("Arial", "Times New Roman"); fontconfig picks the installed face
// (Liberation Sans, Liberation Serif).
struct FontSpec {
    std::string family = "Arial";
    double sizePoints = 10;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontSpec&) const = default;
};

// Everything that decides where a text breaks into lines and where each line sits.
struct TextStyle {
    FontSpec font;
    HorizontalAlignment alignment = HorizontalAlignment::Left;
    WordWrap wrap = WordWrap::On;

    bool operator==(const TextStyle&) const = default;
};

// One laid-out line. Offsets are bytes into the UTF-8 text that was measured, so a memo can be
// cut with text.substr(line.startByte) and continue on the next page with the same breaks.
// Vertical positions are points from the top of the text.
struct TextLine {
    std::size_t startByte = 0;
    // Without the line-break characters that end it; a line broken by wrapping keeps the blank
    // it broke after.
    std::size_t lengthBytes = 0;
    double top = 0;
    double height = 0;
    double baseline = 0;
    double width = 0;
};

struct TextMetrics {
    std::vector<TextLine> lines;
    // The widest line.
    double width = 0;
    double height = 0;

    std::size_t LineCount() const { return lines.size(); }
    // Height taken by the first count lines (all of them when count is larger).
    double HeightOfLines(std::size_t count) const;
    // How many whole lines fit in the given height.
    std::size_t LinesThatFit(double heightPoints) const;
};

// The glyphs of one font in a shaped text, positioned in points from the text's top-left corner
// (y at each line's baseline). The font is referenced by the run.
struct GlyphRun {
    cairo_scaled_font_t* font = nullptr;
    std::vector<cairo_glyph_t> glyphs;
};

// A text shaped once with pango: its lines and the glyphs pango placed. Players draw exactly
// these glyphs, so what the layout engine measured is what lands on the page. Pango's layout is
// not kept (it is several times larger). Immutable once made.
class ShapedText {
public:
    ShapedText(TextMetrics metrics, std::vector<GlyphRun> glyphRuns);
    ~ShapedText();
    ShapedText(const ShapedText&) = delete;
    ShapedText& operator=(const ShapedText&) = delete;

    const TextMetrics& Metrics() const { return metrics_; }
    const std::vector<GlyphRun>& GlyphRuns() const { return glyphRuns_; }

private:
    TextMetrics metrics_;
    std::vector<GlyphRun> glyphRuns_;
};

// Measures and shapes text with the settings the players draw with: resolution fixed at 72 dpi
// (a point of font size is a point on the page), hinting of metrics and outlines off, the same
// cairo font options everywhere. Line breaks therefore never differ between screen, PDF and
// paper, and a zoom only scales.
//
// Shaped texts are cached by text, style and line length, so fixed labels are shaped once and a
// player drawing a run that the layout measured finds it ready. The cache is bounded: texts not
// used for a while are dropped, texts in use (a template's labels) stay. A measurer and the
// documents made with it are used from one thread at a time.
class TextMeasurer {
public:
    static std::shared_ptr<const TextMeasurer> Create();
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

    // lineLengthPoints is the width lines wrap at (the box height for text turned by 90 or 270
    // degrees); it is ignored when wrapping is off. CR, LF and CR LF always break lines.
    std::shared_ptr<const ShapedText> Shape(std::string_view text, const TextStyle& style,
                                            double lineLengthPoints) const;
    TextMetrics Measure(std::string_view text, const TextStyle& style,
                        double lineLengthPoints) const;
    // The lines of a text of any length, for a memo that pages share out. A text longer than a
    // piece (text_pieces.h) is laid out a piece at a time and its glyphs are not kept: a page
    // shapes the lines it shows when it is drawn.
    std::shared_ptr<const TextMetrics> Lines(std::string_view text, const TextStyle& style,
                                             double lineLengthPoints) const;
    // Width of the text on one line (line breaks still count).
    double SingleLineWidth(std::string_view text, const FontSpec& font) const;
    // Height of one line of the font, as lines of a memo are spaced.
    double LineHeight(const FontSpec& font) const;
    // The family fontconfig chose for the font ("Liberation Sans" for "Arial").
    std::string ResolvedFamily(const FontSpec& font) const;

private:
    TextMeasurer();

    std::unique_ptr<TextMeasurerCache> cache_;
};

}  // namespace trevolan::report
