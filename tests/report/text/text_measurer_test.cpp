#include "report/text/text_measurer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "report/document/document.h"

namespace trevolan::report {
namespace {

class TextMeasurerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { measurer_ = TextMeasurer::Create(); }
    static void TearDownTestSuite() { measurer_.reset(); }

    static std::shared_ptr<const TextMeasurer> measurer_;
};

std::shared_ptr<const TextMeasurer> TextMeasurerTest::measurer_;

TEST_F(TextMeasurerTest, TemplateFontsResolveToTheirMetricTwins) {
    EXPECT_EQ(measurer_->ResolvedFamily({"Arial", 8, false, false}), "Liberation Sans");
    EXPECT_EQ(measurer_->ResolvedFamily({"Arial", 8, true, false}), "Liberation Sans");
    EXPECT_EQ(measurer_->ResolvedFamily({"Times New Roman", 8, false, true}), "Liberation Serif");
}

// Advance widths of Arial in thousandths of an em: unhinted at 72 dpi, one em is the point size,
// so widths add up exactly, at any size.
TEST_F(TextMeasurerTest, WidthsFollowTheFontsAdvancesUnhinted) {
    struct WidthCase {
        FontSpec font;
        const char* text;
        double thousandths;
    };
    const WidthCase cases[] = {
        {{"Arial", 10, false, false}, "DANFE", 722 + 667 + 722 + 611 + 667},
        {{"Arial", 10, true, false}, "DANFE", 722 + 722 + 722 + 611 + 667},
        {{"Arial", 5, false, false}, "DANFE", 722 + 667 + 722 + 611 + 667},
        {{"Arial", 7.5, false, false}, "0123456789", 10 * 556},
        {{"Times New Roman", 12, false, false}, "NF-e", 722 + 556 + 333 + 444},
    };
    for (const WidthCase& example : cases) {
        double expected = example.thousandths * example.font.sizePoints / 1000;
        EXPECT_NEAR(measurer_->SingleLineWidth(example.text, example.font), expected, 0.01)
            << example.text << " at " << example.font.sizePoints;
    }
}

TEST_F(TextMeasurerTest, WrapsAtWordsWithinTheLineLength) {
    const std::string text =
        "Documento emitido por ME ou EPP optante pelo Simples Nacional. Nao gera direito a "
        "credito fiscal de IPI.";
    TextStyle style{{"Arial", 6, false, false}, HorizontalAlignment::Left, WordWrap::On};
    const double lineLength = 80;
    TextMetrics metrics = measurer_->Measure(text, style, lineLength);
    ASSERT_GT(metrics.LineCount(), 3u);
    std::string joined;
    for (std::size_t index = 0; index < metrics.LineCount(); ++index) {
        const TextLine& line = metrics.lines[index];
        EXPECT_LE(line.width, lineLength + 0.01);
        if (index > 0) {
            // Every line after the first starts a word.
            EXPECT_EQ(text[line.startByte - 1], ' ');
            EXPECT_NE(text[line.startByte], ' ');
            EXPECT_NEAR(line.top, metrics.lines[index - 1].top + metrics.lines[index - 1].height,
                        1e-9);
        }
        joined += text.substr(line.startByte, line.lengthBytes);
    }
    // A wrapped line keeps the blank it broke after, so the lines cover the text.
    EXPECT_EQ(joined, text);
    EXPECT_NEAR(metrics.height, metrics.HeightOfLines(metrics.LineCount()), 1e-9);
    EXPECT_NEAR(metrics.lines[0].height, measurer_->LineHeight(style.font), 1e-9);
    EXPECT_GT(metrics.lines[0].baseline, 0);
    EXPECT_LT(metrics.lines[0].baseline, metrics.lines[0].height);

    // Cutting at a line start and measuring the rest gives the rest's lines unchanged, so a memo
    // continued on the next page breaks where it did.
    std::size_t cut = metrics.lines[2].startByte;
    TextMetrics rest = measurer_->Measure(std::string_view(text).substr(cut), style, lineLength);
    ASSERT_EQ(rest.LineCount(), metrics.LineCount() - 2);
    for (std::size_t index = 0; index < rest.LineCount(); ++index) {
        EXPECT_EQ(rest.lines[index].startByte + cut, metrics.lines[index + 2].startByte);
    }
}

// Numbered phrases, one paragraph of at least the given length after a heading line.
std::string NumberedPhrases(std::size_t length) {
    std::string text =
        "CONTINUA\xc3\x87\xc3\x83O DAS INFORMA\xc3\x87\xc3\x95"
        "ES\r\n";
    for (int number = 0; text.size() < length; ++number) {
        std::string digits = std::to_string(number);
        text += "Frase " + std::string(6 - digits.size(), '0') + digits + " ok. ";
    }
    return text;
}

// The continuation memo of a DANFE: 6 pt over the page's width.
const TextStyle MemoStyle{{"Arial", 6, false, false}, HorizontalAlignment::Left, WordWrap::On};
constexpr double MemoLineLength = 547;

// Lines must cover the text, each one within the line length, stacked one below the other.
void ExpectWholeStackedLines(const std::string& text, const TextMetrics& metrics) {
    std::string joined;
    for (std::size_t index = 0; index < metrics.LineCount(); ++index) {
        const TextLine& line = metrics.lines[index];
        ASSERT_LE(line.startByte + line.lengthBytes, text.size());
        joined += text.substr(line.startByte, line.lengthBytes);
        ASSERT_LE(line.width, MemoLineLength + 0.01) << "line " << index;
        if (index > 0) {
            const TextLine& above = metrics.lines[index - 1];
            ASSERT_NEAR(line.top, above.top + above.height, 1e-6) << "line " << index;
        }
    }
    std::string expected = text;
    expected.erase(expected.find("\r\n"), 2);
    EXPECT_EQ(joined, expected);
    EXPECT_NEAR(metrics.height, metrics.HeightOfLines(metrics.LineCount()), 1e-6);
}

// A text longer than one pango layout takes is laid out a piece at a time; each line still
// breaks where pango breaks the text that starts with it, as in the text laid out whole.
TEST_F(TextMeasurerTest, ALongTextIsLaidOutInPiecesWithTheBreaksOfTheWhole) {
    const std::string text = NumberedPhrases(40 * 1024);
    std::shared_ptr<const TextMetrics> lines = measurer_->Lines(text, MemoStyle, MemoLineLength);
    ExpectWholeStackedLines(text, *lines);
    for (std::size_t index = 0; index + 1 < lines->LineCount(); ++index) {
        const TextLine& line = lines->lines[index];
        TextMetrics alone = measurer_->Measure(std::string_view(text).substr(line.startByte, 600),
                                               MemoStyle, MemoLineLength);
        ASSERT_EQ(alone.lines[0].lengthBytes, line.lengthBytes) << "line " << index;
    }
    // Shaped for drawing, the same lines with their glyphs, down to the last line.
    std::shared_ptr<const ShapedText> shaped = measurer_->Shape(text, MemoStyle, MemoLineLength);
    ASSERT_EQ(shaped->Metrics().LineCount(), lines->LineCount());
    for (std::size_t index = 0; index < lines->LineCount(); ++index) {
        EXPECT_EQ(shaped->Metrics().lines[index].startByte, lines->lines[index].startByte);
        EXPECT_EQ(shaped->Metrics().lines[index].top, lines->lines[index].top);
    }
    ASSERT_EQ(shaped->GlyphRuns().size(), 1u);
    EXPECT_EQ(shaped->GlyphRuns()[0].glyphs.back().y, lines->lines.back().baseline);
}

// One paragraph wider than pango's int coordinates reach (about two million points before it
// wraps, some 750 KB here) loses no line.
TEST_F(TextMeasurerTest, AParagraphBeyondPangosCoordinatesKeepsEveryLine) {
    const std::string text = NumberedPhrases(900 * 1024);
    std::shared_ptr<const TextMetrics> lines = measurer_->Lines(text, MemoStyle, MemoLineLength);
    ExpectWholeStackedLines(text, *lines);
    EXPECT_GT(lines->LineCount(), 4000u);
}

TEST_F(TextMeasurerTest, AWordLongerThanTheLineBreaksBetweenCharacters) {
    TextStyle style{{"Arial", 6, false, false}, HorizontalAlignment::Left, WordWrap::On};
    TextMetrics metrics =
        measurer_->Measure("contato@empresa-com-nome-muito-longo.com.br", style, 40);
    ASSERT_GT(metrics.LineCount(), 1u);
    for (const TextLine& line : metrics.lines) {
        EXPECT_LE(line.width, 40.01);
    }
}

// A word wider than its line (a link with its parameters, as notes carry) breaks between two
// characters and shows only its own characters: no hyphen is added at the breaks.
TEST_F(TextMeasurerTest, AWordBrokenBetweenCharactersGainsNoHyphen) {
    std::string word = "https://www.exemplo.com.br/consulta?chave=";
    while (word.size() < 1500) word += "abcdeghijkmnopqrstuvwxyz0123456789";
    word.resize(1500);
    std::set<std::pair<cairo_scaled_font_t*, unsigned long>> hyphens;
    for (const char* hyphen : {"-", "\u2010"}) {
        for (const GlyphRun& run : measurer_->Shape(hyphen, MemoStyle, 0)->GlyphRuns()) {
            for (const cairo_glyph_t& glyph : run.glyphs) hyphens.emplace(run.font, glyph.index);
        }
    }
    ASSERT_EQ(hyphens.size(), 2u);
    std::shared_ptr<const ShapedText> shaped = measurer_->Shape(word, MemoStyle, MemoLineLength);
    const TextMetrics& metrics = shaped->Metrics();
    ASSERT_GT(metrics.LineCount(), 5u);
    std::size_t glyphs = 0;
    for (const GlyphRun& run : shaped->GlyphRuns()) {
        for (const cairo_glyph_t& glyph : run.glyphs) {
            EXPECT_EQ(hyphens.count({run.font, glyph.index}), 0u) << "glyph " << glyphs;
            ++glyphs;
        }
    }
    EXPECT_EQ(glyphs, word.size());
    std::string joined;
    for (const TextLine& line : metrics.lines) {
        EXPECT_LE(line.width, MemoLineLength + 0.01);
        joined += word.substr(line.startByte, line.lengthBytes);
    }
    EXPECT_EQ(joined, word);
    // A line broken inside the word is filled: the next character would not have fitted. (The
    // first line ends where the address allows a break, after its "=".)
    const TextLine& broken = metrics.lines[1];
    const std::string next = word.substr(broken.startByte + broken.lengthBytes, 1);
    EXPECT_GT(broken.width + measurer_->SingleLineWidth(next, MemoStyle.font), MemoLineLength);
}

const char* const SingleLineTexts[] = {
    "DANFE",        "AVATAR To Wa Yo",   "DESTINATÁRIO/REMETENTE", "Nº 000.001.234",
    "R$ 1.234,56 ", " espaços  duplos ", "A\u0301gua fina office", "Ω ≈ ★ fallback ★",
    "abc שלום def",
};

const FontSpec SingleLineFonts[] = {{"Arial", 6}, {"Times New Roman", 9.5, true, true}};

// Expects the two shaped texts to be the same one line to the glyph, the second moved right by
// shift points.
void ExpectSameLine(const ShapedText& first, const ShapedText& second, double shift,
                    const std::string& text) {
    const TextMetrics& a = first.Metrics();
    const TextMetrics& b = second.Metrics();
    ASSERT_EQ(a.LineCount(), 1u) << text;
    ASSERT_EQ(b.LineCount(), 1u) << text;
    EXPECT_EQ(a.width, b.width) << text;
    EXPECT_EQ(a.height, b.height) << text;
    EXPECT_EQ(a.lines[0].baseline, b.lines[0].baseline) << text;
    EXPECT_EQ(a.lines[0].lengthBytes, b.lines[0].lengthBytes) << text;
    ASSERT_EQ(first.GlyphRuns().size(), second.GlyphRuns().size()) << text;
    for (std::size_t run = 0; run < first.GlyphRuns().size(); ++run) {
        const GlyphRun& x = first.GlyphRuns()[run];
        const GlyphRun& y = second.GlyphRuns()[run];
        EXPECT_EQ(x.font, y.font) << text;
        ASSERT_EQ(x.glyphs.size(), y.glyphs.size()) << text;
        for (std::size_t glyph = 0; glyph < x.glyphs.size(); ++glyph) {
            EXPECT_EQ(x.glyphs[glyph].index, y.glyphs[glyph].index) << text;
            EXPECT_EQ(x.glyphs[glyph].x + shift, y.glyphs[glyph].x) << text << " glyph " << glyph;
            EXPECT_EQ(x.glyphs[glyph].y, y.glyphs[glyph].y) << text << " glyph " << glyph;
        }
    }
}

// Wrapping must not change a text that fits on its line.
TEST_F(TextMeasurerTest, SingleLinesMatchTheLayoutExactly) {
    for (const FontSpec& font : SingleLineFonts) {
        for (const char* text : SingleLineTexts) {
            TextStyle single{font, HorizontalAlignment::Left, WordWrap::Off};
            TextStyle wrapped{font, HorizontalAlignment::Left, WordWrap::On};
            auto fast = measurer_->Shape(text, single, 0);
            auto laidOut = measurer_->Shape(text, wrapped, 10000);
            ASSERT_NE(fast, laidOut);
            ExpectSameLine(*fast, *laidOut, 0, text);
        }
    }
}

// Single lines are shaped without a pango layout, left-aligned ones even when they wrap; a
// right-aligned wrapped line goes through the layout, which only moves it to the right edge.
TEST_F(TextMeasurerTest, SingleLinesAreTheLayoutsLineToTheGlyph) {
    constexpr double lineLength = 10000;
    for (const FontSpec& font : SingleLineFonts) {
        for (const char* text : SingleLineTexts) {
            auto fast =
                measurer_->Shape(text, {font, HorizontalAlignment::Left, WordWrap::On}, lineLength);
            auto laidOut = measurer_->Shape(text, {font, HorizontalAlignment::Right, WordWrap::On},
                                            lineLength);
            ExpectSameLine(*fast, *laidOut, lineLength - fast->Metrics().width, text);
        }
    }
}

TEST_F(TextMeasurerTest, CarriageReturnsAndLineFeedsBreakLines) {
    TextStyle style{{"Arial", 6, false, false}, HorizontalAlignment::Left, WordWrap::Off};
    const std::string text = "one\r\ntwo\rthree\nfour";
    TextMetrics metrics = measurer_->Measure(text, style, 0);
    ASSERT_EQ(metrics.LineCount(), 4u);
    const char* expected[] = {"one", "two", "three", "four"};
    for (std::size_t index = 0; index < 4; ++index) {
        const TextLine& line = metrics.lines[index];
        EXPECT_EQ(text.substr(line.startByte, line.lengthBytes), expected[index]);
    }
    EXPECT_NEAR(metrics.width, measurer_->SingleLineWidth("three", style.font), 1e-9);
}

TEST_F(TextMeasurerTest, CountsLinesThatFitAHeight) {
    TextStyle style{{"Arial", 6, false, false}, HorizontalAlignment::Left, WordWrap::Off};
    TextMetrics metrics = measurer_->Measure("a\nb\nc\nd", style, 0);
    double line = metrics.lines[0].height;
    EXPECT_EQ(metrics.LinesThatFit(0), 0u);
    EXPECT_EQ(metrics.LinesThatFit(line * 0.99), 0u);
    EXPECT_EQ(metrics.LinesThatFit(line * 2), 2u);
    EXPECT_EQ(metrics.LinesThatFit(line * 2.5), 2u);
    EXPECT_EQ(metrics.LinesThatFit(line * 10), 4u);
    EXPECT_NEAR(metrics.HeightOfLines(3), line * 3, 1e-6);
    EXPECT_NEAR(metrics.HeightOfLines(9), metrics.height, 1e-9);
}

TEST_F(TextMeasurerTest, ShapesEachTextOnce) {
    TextStyle style{{"Arial", 5, false, false}, HorizontalAlignment::Centre, WordWrap::Off};
    auto first = measurer_->Shape("VALOR TOTAL DA NOTA", style, 100);
    // An unwrapped text does not depend on the line length.
    EXPECT_EQ(measurer_->Shape("VALOR TOTAL DA NOTA", style, 57), first);
    style.wrap = WordWrap::On;
    auto wrapped = measurer_->Shape("VALOR TOTAL DA NOTA", style, 30);
    EXPECT_NE(wrapped, first);
    EXPECT_EQ(measurer_->Shape("VALOR TOTAL DA NOTA", style, 30), wrapped);
    EXPECT_GT(wrapped->Metrics().LineCount(), 1u);
}

// Note after note brings new values; a template's labels, asked for on every page, stay shaped
// while the values of old notes are let go.
TEST_F(TextMeasurerTest, KeepsTextsInUseWhileOthersComeAndGo) {
    TextStyle style{{"Arial", 5}, HorizontalAlignment::Left, WordWrap::Off};
    auto label = measurer_->Shape("INSCRIÇÃO ESTADUAL", style, 0);
    std::weak_ptr<const ShapedText> oldValue = measurer_->Shape("valor da nota 0", style, 0);
    for (int note = 1; note <= 100; ++note) {
        for (int value = 0; value < 100; ++value) {
            measurer_->Shape("valor " + std::to_string(value) + " da nota " + std::to_string(note),
                             style, 0);
        }
        ASSERT_EQ(measurer_->Shape("INSCRIÇÃO ESTADUAL", style, 0), label) << "note " << note;
    }
    EXPECT_TRUE(oldValue.expired());
}

TEST_F(TextMeasurerTest, InvalidUtf8IsShownNotCut) {
    TextStyle style{{"Arial", 8, false, false}, HorizontalAlignment::Left, WordWrap::Off};
    double valid = measurer_->SingleLineWidth("ab", style.font);
    EXPECT_GT(measurer_->SingleLineWidth("a\xff"
                                         "b",
                                         style.font),
              valid);
}

TEST_F(TextMeasurerTest, EmptyTextIsOneEmptyLine) {
    TextStyle style{{"Arial", 8, false, false}, HorizontalAlignment::Left, WordWrap::On};
    TextMetrics metrics = measurer_->Measure("", style, 50);
    ASSERT_EQ(metrics.LineCount(), 1u);
    EXPECT_EQ(metrics.width, 0);
    EXPECT_NEAR(metrics.height, measurer_->LineHeight(style.font), 1e-9);
}

}  // namespace
}  // namespace trevolan::report
