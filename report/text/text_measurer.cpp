#include "report/text/text_measurer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <unordered_map>

#include "report/text/cairo_handles.h"
#include "report/text/font_configuration.h"
#include "report/text/pango_handles.h"
#include "report/text/text_pieces.h"

namespace trevolan::report {

namespace {

// Shaped texts per cache generation; a DANFE page uses about two hundred.
constexpr std::size_t CachedTextsPerGeneration = 2048;
// Bytes of text per cache generation; a DANFE page shows a few kilobytes.
constexpr std::size_t CachedBytesPerGeneration = 256 * 1024;

double FromPangoUnits(int value) { return static_cast<double>(value) / PANGO_SCALE; }

// What a shaped text depends on. A text that does not wrap ignores the line length, so every
// use of an unwrapped label finds the same entry.
struct ShapeKey {
    std::string text;
    std::size_t fontIndex;
    HorizontalAlignment alignment;
    int lineLengthUnits;
};

struct ShapeKeyView {
    std::string_view text;
    std::size_t fontIndex;
    HorizontalAlignment alignment;
    int lineLengthUnits;
};

struct ShapeKeyHash {
    using is_transparent = void;
    std::size_t operator()(const ShapeKeyView& key) const {
        std::size_t hash = std::hash<std::string_view>()(key.text);
        hash ^= (key.fontIndex * 0x9e3779b97f4a7c15ULL) + (hash << 6) + (hash >> 2);
        hash ^= (static_cast<std::size_t>(key.alignment) << 40) +
                static_cast<std::size_t>(static_cast<unsigned>(key.lineLengthUnits));
        return hash;
    }
    std::size_t operator()(const ShapeKey& key) const {
        return (*this)(ShapeKeyView{key.text, key.fontIndex, key.alignment, key.lineLengthUnits});
    }
};

struct ShapeKeyEqual {
    using is_transparent = void;
    static ShapeKeyView View(const ShapeKey& key) {
        return {key.text, key.fontIndex, key.alignment, key.lineLengthUnits};
    }
    static const ShapeKeyView& View(const ShapeKeyView& key) { return key; }
    template <typename Left, typename Right>
    bool operator()(const Left& left, const Right& right) const {
        const ShapeKeyView& a = View(left);
        const ShapeKeyView& b = View(right);
        return a.fontIndex == b.fontIndex && a.alignment == b.alignment &&
               a.lineLengthUnits == b.lineLengthUnits && a.text == b.text;
    }
};

PangoAlignment ToPangoAlignment(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Left:
            return PANGO_ALIGN_LEFT;
        case HorizontalAlignment::Centre:
            return PANGO_ALIGN_CENTER;
        case HorizontalAlignment::Right:
            return PANGO_ALIGN_RIGHT;
    }
    return PANGO_ALIGN_LEFT;
}

// Appends the first lineLimit lines of a layout of the part of a text that starts at
// startByte and whose first line's top is top points down the text.
void ReadLines(PangoLayout* layout, std::size_t lineLimit, std::size_t startByte, double top,
               TextMetrics& metrics) {
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    std::size_t count = 0;
    do {
        PangoLayoutLine* pangoLine = pango_layout_iter_get_line_readonly(iterator);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
        TextLine line;
        line.startByte = startByte + static_cast<std::size_t>(pangoLine->start_index);
        line.lengthBytes = static_cast<std::size_t>(pangoLine->length);
        line.top = top + FromPangoUnits(logical.y);
        line.height = FromPangoUnits(logical.height);
        line.baseline = top + FromPangoUnits(pango_layout_iter_get_baseline(iterator));
        line.width = FromPangoUnits(logical.width);
        metrics.width = std::max(metrics.width, line.width);
        metrics.lines.push_back(line);
    } while (++count < lineLimit && pango_layout_iter_next_line(iterator));
    pango_layout_iter_free(iterator);
}

// Top of a layout's line, in points from the layout's top.
double LineTop(PangoLayout* layout, std::size_t lineIndex) {
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    for (std::size_t index = 0; index < lineIndex && pango_layout_iter_next_line(iterator);
         ++index) {
    }
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
    pango_layout_iter_free(iterator);
    return FromPangoUnits(logical.y);
}

double LayoutHeight(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return FromPangoUnits(logical.height);
}

// Adds one shaped run's glyphs to the run of its font, starting at x on the baseline (pango
// units), top points down the text. Glyphs pango marks empty or missing draw nothing, as in
// pango's own renderer.
void AppendGlyphs(std::vector<GlyphRun>& runs, PangoFont* pangoFont, const PangoGlyphString& glyphs,
                  int x, int baseline, double top) {
    cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(pangoFont));
    if (font == nullptr) {
        return;
    }
    auto found = std::find_if(runs.begin(), runs.end(),
                              [font](const GlyphRun& existing) { return existing.font == font; });
    if (found == runs.end()) {
        runs.push_back({cairo_scaled_font_reference(font), {}});
        found = runs.end() - 1;
    }
    for (int index = 0; index < glyphs.num_glyphs; ++index) {
        const PangoGlyphInfo& glyph = glyphs.glyphs[index];
        if (glyph.glyph != PANGO_GLYPH_EMPTY && (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
            found->glyphs.push_back({glyph.glyph, FromPangoUnits(x + glyph.geometry.x_offset),
                                     top + FromPangoUnits(baseline + glyph.geometry.y_offset)});
        }
        x += glyph.geometry.width;
    }
}

// Appends the glyphs of the first lineLimit lines of a layout whose top is top points down the
// text, grouped by font.
void ReadGlyphRuns(PangoLayout* layout, std::size_t lineLimit, double top,
                   std::vector<GlyphRun>& runs) {
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    std::size_t line = 0;
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iterator);
        if (run == nullptr) {
            // A line ends with an empty run.
            if (++line >= lineLimit) {
                break;
            }
            continue;
        }
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iterator, nullptr, &logical);
        AppendGlyphs(runs, run->item->analysis.font, *run->glyphs, logical.x,
                     pango_layout_iter_get_baseline(iterator), top);
    } while (pango_layout_iter_next_run(iterator));
    pango_layout_iter_free(iterator);
}

// Whether the text is certain to be one line that pango lays out left to right from its own
// runs: no line or paragraph breaks, no tabs or other controls.
bool IsPlainLine(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x20 || byte == 0x7f) {
            return false;
        }
        // U+0085, U+2028 and U+2029 break lines too.
        if ((byte == 0xc2 && index + 1 < text.size() &&
             static_cast<unsigned char>(text[index + 1]) == 0x85) ||
            (byte == 0xe2 && index + 2 < text.size() && text[index + 1] == '\x80' &&
             (text[index + 2] == '\xa8' || text[index + 2] == '\xa9'))) {
            return false;
        }
    }
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

// The pango state behind a measurer: one font map and context with fixed settings, the font
// descriptions in use and the shaped texts.
class TextMeasurerCache {
public:
    // Fonts load on a thread of their own, so that a process's first export reads its invoice
    // and its template meanwhile; the first text shaped waits for them.
    TextMeasurerCache() : fontsLoaded_(std::async(std::launch::async, [this] { LoadFonts(); })) {}

    ~TextMeasurerCache() { fontsLoaded_.wait(); }

    std::size_t FontIndex(const FontSpec& font) {
        for (std::size_t index = 0; index < fonts_.size(); ++index) {
            if (fonts_[index].style == font) {
                return index;
            }
        }
        PangoFontDescriptionPtr description(pango_font_description_new());
        pango_font_description_set_family(description.get(), font.family.c_str());
        pango_font_description_set_weight(description.get(),
                                          font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(description.get(),
                                         font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_size(
            description.get(), static_cast<int>(std::lround(font.sizePoints * PANGO_SCALE)));
        PangoAttrListPtr attributes(pango_attr_list_new());
        pango_attr_list_insert(attributes.get(), pango_attr_font_desc_new(description.get()));
        fonts_.push_back({font, std::move(description), std::move(attributes)});
        return fonts_.size() - 1;
    }

    // What pango takes as the width of a layout: -1 for a text that does not wrap.
    static int LineLengthUnits(const TextStyle& style, double lineLengthPoints) {
        if (style.wrap == WordWrap::Off) {
            return -1;
        }
        return static_cast<int>(std::lround(std::max(lineLengthPoints, 0.0) * PANGO_SCALE));
    }

    std::shared_ptr<const ShapedText> Shape(std::string_view text, const TextStyle& style,
                                            double lineLengthPoints) {
        std::size_t fontIndex = FontIndex(style.font);
        int lineLengthUnits = LineLengthUnits(style, lineLengthPoints);
        ShapeKeyView key{text, fontIndex, style.alignment, lineLengthUnits};
        auto found = current_.find(key);
        if (found != current_.end()) {
            return found->second;
        }
        std::shared_ptr<const ShapedText> shapedText;
        auto previous = previous_.find(key);
        if (previous != previous_.end()) {
            shapedText = previous->second;
        } else if ((lineLengthUnits < 0 || style.alignment == HorizontalAlignment::Left) &&
                   text.size() <= TextPieces::PieceBytes && IsPlainLine(text)) {
            shapedText = ShapePlainLine(text, fontIndex, lineLengthUnits);
        }
        if (!shapedText) {
            shapedText = ShapeUncached(text, fontIndex, style.alignment, lineLengthUnits);
        }
        // Two generations: a full one becomes the previous one, and texts still in use move
        // back into the current one when they are asked for again. A generation is full by
        // count or by the length of its texts, whose glyphs take about thirty times their
        // bytes: the pages of a long memo each bring a long text that is drawn once.
        if (text.size() > CachedBytesPerGeneration) {
            return shapedText;
        }
        if (current_.size() >= CachedTextsPerGeneration ||
            currentBytes_ + text.size() > CachedBytesPerGeneration) {
            previous_ = std::move(current_);
            current_ = ShapeCache();
            currentBytes_ = 0;
        }
        current_.emplace(ShapeKey{std::string(text), fontIndex, style.alignment, lineLengthUnits},
                         shapedText);
        currentBytes_ += text.size();
        return shapedText;
    }

    std::shared_ptr<const TextMetrics> Lines(std::string_view text, const TextStyle& style,
                                             double lineLengthPoints) {
        if (text.size() <= TextPieces::PieceBytes) {
            // Shaped and kept, so that a player drawing the text whole finds it ready.
            std::shared_ptr<const ShapedText> shaped = Shape(text, style, lineLengthPoints);
            return {shaped, &shaped->Metrics()};
        }
        return std::make_shared<const TextMetrics>(
            LinesUncached(text, FontIndex(style.font), style.alignment,
                          LineLengthUnits(style, lineLengthPoints)));
    }

    std::string ResolvedFamily(const FontSpec& font) {
        std::size_t fontIndex = FontIndex(font);
        PangoFontPtr loaded(
            CheckPango(pango_font_map_load_font(FontMap(), Context(),
                                                fonts_[fontIndex].description.get()),
                       "No font is installed for \"" + font.family + "\"."));
        PangoFontDescriptionPtr description(pango_font_describe(loaded.get()));
        const char* family = pango_font_description_get_family(description.get());
        return family != nullptr ? family : "";
    }

private:
    void LoadFonts() {
        LoadFontConfiguration();
        fontMap_.reset(CheckPango(pango_cairo_font_map_new(), "Pango has no cairo font map."));
        context_.reset(CheckPango(pango_font_map_create_context(fontMap_.get()),
                                  "Pango could not create a context."));
        CairoFontOptionsPtr options(cairo_font_options_create());
        CheckCairoStatus(cairo_font_options_status(options.get()), "Cairo font options");
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_.get(), options.get());
        // Every font is loaded through this context, so its resolution is the one that counts;
        // setting the font map's too would rebuild the map's font lists for nothing.
        pango_cairo_context_set_resolution(context_.get(), 72);
        // Rounded glyph positions would tie line widths to one resolution.
        pango_context_set_round_glyph_positions(context_.get(), FALSE);
        // A word wider than its line breaks between two characters; pango would add a hyphen
        // there that the text does not hold. Every layout takes this list, so the lines measured
        // are the lines drawn.
        layoutAttributes_.reset(pango_attr_list_new());
        pango_attr_list_insert(layoutAttributes_.get(), pango_attr_insert_hyphens_new(FALSE));
    }

    // Pango's font map and context, once the fonts have loaded.
    PangoFontMap* FontMap() {
        WaitForFonts();
        return fontMap_.get();
    }
    PangoContext* Context() {
        WaitForFonts();
        return context_.get();
    }
    void WaitForFonts() {
        if (!fontsReady_) {
            fontsLoaded_.get();
            fontsReady_ = true;
        }
    }

    struct Font {
        FontSpec style;
        PangoFontDescriptionPtr description;
        // The description as an attribute over the whole text, for itemizing without a layout.
        PangoAttrListPtr attributes;
    };

    // A single line shaped without a pango layout, which nearly halves the work for the short
    // labels and values that make up most of a page. It follows the layout's own steps
    // (itemize, shape unrounded, runs side by side on one baseline, the line as high as its
    // tallest run); texts running right to left are left to the layout. A wrapped text is
    // shaped so only when it is left-aligned, where its line starts at the left edge as an
    // unwrapped one does; when it is not narrower than lineLengthUnits it is left to the layout,
    // which decides where it breaks.
    std::shared_ptr<const ShapedText> ShapePlainLine(std::string_view text, std::size_t fontIndex,
                                                     int lineLengthUnits) {
        int length = static_cast<int>(text.size());
        GList* itemList = pango_itemize(Context(), text.data(), 0, length,
                                        fonts_[fontIndex].attributes.get(), nullptr);
        std::vector<PangoItemPtr> items;
        for (GList* node = itemList; node != nullptr; node = node->next) {
            items.emplace_back(static_cast<PangoItem*>(node->data));
        }
        g_list_free(itemList);
        bool leftToRight = std::all_of(items.begin(), items.end(), [](const PangoItemPtr& item) {
            return item->analysis.level % 2 == 0;
        });
        if (items.empty() || !leftToRight) {
            return nullptr;
        }
        std::vector<PangoGlyphStringPtr> shaped;
        int width = 0;
        int top = 0;
        int bottom = 0;
        for (const PangoItemPtr& item : items) {
            PangoGlyphStringPtr glyphs(pango_glyph_string_new());
            pango_shape_with_flags(text.data() + item->offset, item->length, text.data(), length,
                                   &item->analysis, glyphs.get(), PANGO_SHAPE_NONE);
            PangoRectangle logical;
            pango_glyph_string_extents(glyphs.get(), item->analysis.font, nullptr, &logical);
            width += logical.width;
            top = std::min(top, logical.y);
            bottom = std::max(bottom, logical.y + logical.height);
            shaped.push_back(std::move(glyphs));
        }
        if (lineLengthUnits >= 0 && width >= lineLengthUnits) {
            return nullptr;
        }
        int baseline = -top;
        std::vector<GlyphRun> glyphRuns;
        int x = 0;
        for (std::size_t index = 0; index < items.size(); ++index) {
            AppendGlyphs(glyphRuns, items[index]->analysis.font, *shaped[index], x, baseline, 0);
            x += pango_glyph_string_get_width(shaped[index].get());
        }
        TextMetrics metrics;
        TextLine line;
        line.lengthBytes = text.size();
        line.height = FromPangoUnits(bottom - top);
        line.baseline = FromPangoUnits(baseline);
        line.width = FromPangoUnits(width);
        metrics.lines.push_back(line);
        metrics.width = line.width;
        metrics.height = line.height;
        return std::make_shared<const ShapedText>(std::move(metrics), std::move(glyphRuns));
    }

    std::shared_ptr<const ShapedText> ShapeUncached(std::string_view text, std::size_t fontIndex,
                                                    HorizontalAlignment alignment,
                                                    int lineLengthUnits) {
        TextMetrics metrics;
        std::vector<GlyphRun> glyphRuns;
        LayOutInPieces(
            text, fontIndex, alignment, lineLengthUnits,
            [&](PangoLayout* layout, std::size_t start, std::size_t lines, double top) {
                ReadLines(layout, lines, start, top, metrics);
                ReadGlyphRuns(layout, lines, top, glyphRuns);
            },
            metrics);
        return std::make_shared<const ShapedText>(std::move(metrics), std::move(glyphRuns));
    }

    TextMetrics LinesUncached(std::string_view text, std::size_t fontIndex,
                              HorizontalAlignment alignment, int lineLengthUnits) {
        TextMetrics metrics;
        LayOutInPieces(
            text, fontIndex, alignment, lineLengthUnits,
            [&](PangoLayout* layout, std::size_t start, std::size_t lines, double top) {
                ReadLines(layout, lines, start, top, metrics);
            },
            metrics);
        return metrics;
    }

    // Lays the text out a piece at a time (text_pieces.h), handing read each piece's layout,
    // where the piece starts in the text, how many of its lines are final and how far down the
    // text its top is; sets the text's height. A text no longer than a piece is one layout.
    template <typename Read>
    void LayOutInPieces(std::string_view text, std::size_t fontIndex, HorizontalAlignment alignment,
                        int lineLengthUnits, Read read, TextMetrics& metrics) {
        // Internal text is UTF-8; a stray byte shows as U+FFFD instead of cutting the text.
        std::string valid;
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            char* made = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
            valid = made;
            g_free(made);
            text = valid;
        }
        std::size_t start = 0;
        double top = 0;
        while (true) {
            std::size_t end = TextPieces::End(text, start, TextPieces::PieceBytes);
            PangoLayoutPtr layout =
                NewLayout(text.substr(start, end - start), fontIndex, alignment, lineLengthUnits);
            bool endsText = end >= text.size();
            auto lineCount = static_cast<std::size_t>(pango_layout_get_line_count(layout.get()));
            std::size_t kept = TextPieces::LinesKept(lineCount, endsText);
            read(layout.get(), start, kept, top);
            if (endsText) {
                metrics.height = top + LayoutHeight(layout.get());
                return;
            }
            if (kept == lineCount) {
                top += LayoutHeight(layout.get());
                start = end;
            } else {
                top += LineTop(layout.get(), kept);
                start += static_cast<std::size_t>(
                    pango_layout_get_line_readonly(layout.get(), static_cast<int>(kept))
                        ->start_index);
            }
        }
    }

    PangoLayoutPtr NewLayout(std::string_view text, std::size_t fontIndex,
                             HorizontalAlignment alignment, int lineLengthUnits) {
        PangoLayoutPtr layout(
            CheckPango(pango_layout_new(Context()), "Pango could not create a layout."));
        pango_layout_set_font_description(layout.get(), fonts_[fontIndex].description.get());
        pango_layout_set_alignment(layout.get(), ToPangoAlignment(alignment));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout.get(), lineLengthUnits);
        pango_layout_set_attributes(layout.get(), layoutAttributes_.get());
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
        return layout;
    }

    PangoFontMapPtr fontMap_;
    PangoContextPtr context_;
    PangoAttrListPtr layoutAttributes_;
    bool fontsReady_ = false;
    std::vector<Font> fonts_;
    using ShapeCache = std::unordered_map<ShapeKey, std::shared_ptr<const ShapedText>, ShapeKeyHash,
                                          ShapeKeyEqual>;
    ShapeCache current_;
    std::size_t currentBytes_ = 0;
    ShapeCache previous_;
    // Last, so that it is made after the members the loading thread fills.
    std::shared_future<void> fontsLoaded_;
};

double TextMetrics::HeightOfLines(std::size_t count) const {
    if (count == 0 || lines.empty()) {
        return 0;
    }
    const TextLine& last = lines[std::min(count, lines.size()) - 1];
    return last.top + last.height;
}

std::size_t TextMetrics::LinesThatFit(double heightPoints) const {
    std::size_t count = 0;
    // A hair of tolerance so that a box sized to exactly n lines holds n lines.
    while (count < lines.size() && HeightOfLines(count + 1) <= heightPoints + 1e-6) {
        ++count;
    }
    return count;
}

ShapedText::ShapedText(TextMetrics metrics, std::vector<GlyphRun> glyphRuns)
    : metrics_(std::move(metrics)), glyphRuns_(std::move(glyphRuns)) {}

ShapedText::~ShapedText() {
    for (GlyphRun& run : glyphRuns_) {
        cairo_scaled_font_destroy(run.font);
    }
}

TextMeasurer::TextMeasurer() : cache_(std::make_unique<TextMeasurerCache>()) {}

TextMeasurer::~TextMeasurer() = default;

std::shared_ptr<const TextMeasurer> TextMeasurer::Create() {
    return std::shared_ptr<const TextMeasurer>(new TextMeasurer);
}

std::shared_ptr<const ShapedText> TextMeasurer::Shape(std::string_view text, const TextStyle& style,
                                                      double lineLengthPoints) const {
    return cache_->Shape(text, style, lineLengthPoints);
}

std::shared_ptr<const TextMetrics> TextMeasurer::Lines(std::string_view text,
                                                       const TextStyle& style,
                                                       double lineLengthPoints) const {
    return cache_->Lines(text, style, lineLengthPoints);
}

TextMetrics TextMeasurer::Measure(std::string_view text, const TextStyle& style,
                                  double lineLengthPoints) const {
    return cache_->Shape(text, style, lineLengthPoints)->Metrics();
}

double TextMeasurer::SingleLineWidth(std::string_view text, const FontSpec& font) const {
    TextStyle style{font, HorizontalAlignment::Left, WordWrap::Off};
    return cache_->Shape(text, style, 0)->Metrics().width;
}

double TextMeasurer::LineHeight(const FontSpec& font) const {
    TextStyle style{font, HorizontalAlignment::Left, WordWrap::Off};
    return cache_->Shape("X", style, 0)->Metrics().height;
}

std::string TextMeasurer::ResolvedFamily(const FontSpec& font) const {
    return cache_->ResolvedFamily(font);
}

}  // namespace trevolan::report
