/*
 * Tests the raster output device by rendering one-item documents built through DocumentBuilder and
 * reading the ARGB32 pixels cairo gives back. Bar codes are checked two ways: zbarimg decodes them
 * from the raster PNG and from the PDF device's output rasterised by pdftoppm, and the bars'
 * placement and the width of each run are measured. Text is compared with pango drawing the same
 * run directly. Further tests check that later items paint over it and that each of the four
 * rotations lands in its box. The shared TextMeasurer is created once per suite and must exist
 * before any document is built.
 */
#include "report/output/raster_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "report/text/pango_handles.h"
#include "report/output/pdf_device.h"

namespace trevolan::report {
namespace {

// The same data feeds every bar code here and is also the value each decode must return.
const std::string AccessKey = "35240112345678000195550010000012341000012345";

// The bar code zbarimg reads in the picture, without its line break.
std::string ReadBarCode(const std::string& png) {
    // A missing tool or a failed run gives no output, so the comparison with AccessKey fails
    // instead of throwing.
    std::string output = testing::RunProgram({"zbarimg", "--raw", "-q", png}).value_or("");
    // Any number of trailing newlines and carriage returns is stripped, whichever the tool prints.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

// Grey level (0 black to 255 white) of a pixel on white paper.
int Grey(cairo_surface_t* surface, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    // An ARGB32 pixel is a native-endian 32-bit word, so the word is copied out whole and the
    // channels are taken by shifting: red in bits 16 to 23, green in bits 8 to 15, blue in bits 0
    // to 7.
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    // Alpha is ignored. Pure red (255, 0, 0) or pure blue averages to 85, dark enough to count as
    // ink in FindInk.
    return static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
}

// Bounding box of the dark pixels, with right and bottom exclusive. The starting left and top are
// larger than any image, so the first dark pixel replaces them. Right stays -1 until a dark pixel
// is found, which is what Any tests.
struct Ink {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
    bool Any() const { return right >= 0; }
};

// Where the dark pixels are, in pixels.
Ink FindInk(cairo_surface_t* surface) {
    Ink ink;
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The 128 threshold splits the 0 to 255 range at mid grey, so antialiased edges
            // lighter than that are not counted.
            if (Grey(surface, x, y) < 128) {
                ink.left = std::min(ink.left, x);
                // Storing x + 1 keeps right one past the last dark column, so right - left is the
                // ink's width in pixels.
                ink.right = std::max(ink.right, x + 1);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
        }
    }
    return ink;
}

class RasterDeviceTest : public ::testing::Test {
protected:
    // One measurer serves the whole suite, and every DocumentBuilder in these tests shares it.
    static void SetUpTestSuite() { measurer_ = TextMeasurer::Create(); }
    static void TearDownTestSuite() { measurer_.reset(); }

    // Builds a one-page document holding only this item, added to the page index that AddPage
    // returns.
    std::shared_ptr<const Document> OnePage(PageSize size, DisplayItem item) {
        DocumentBuilder builder(size, measurer_);
        builder.Add(builder.AddPage(), std::move(item));
        return builder.Finish();
    }

    testing::TemporaryFolder folder_;
    static std::shared_ptr<const TextMeasurer> measurer_;
};

std::shared_ptr<const TextMeasurer> RasterDeviceTest::measurer_;

TEST_F(RasterDeviceTest, AccessKeyBarCodeDecodesFromRasterAndPdf) {
    if (!testing::BarCodeToolsInstalled()) {
        GTEST_SKIP() << "zbar-tools (zbarimg) or poppler-utils (pdftoppm) is not installed";
    }
    // The scaled case leaves the module width unset, so the box decides how wide the bars are. The
    // fixedModule case asks for 0.3 mm modules, aligned left in a wider box.
    BarCode scaled;
    scaled.box = {20, 20, 250, 28};
    scaled.data = AccessKey;
    BarCode fixedModule = scaled;
    fixedModule.box = {20, 20, 300, 28};
    fixedModule.moduleWidthPoints = 0.3 * PointsPerMillimetre;
    fixedModule.alignment = HorizontalAlignment::Left;
    const BarCode cases[] = {scaled, fixedModule};
    for (const BarCode& barCode : cases) {
        auto document = OnePage({340, 70}, barCode);
        // Each case overwrites the same file paths, so every decode reads only what the current
        // case wrote.
        const std::string png = folder_.Path() + "key.png";
        // Renders page 0 at 300 dpi. On failure, Dump names the case that failed.
        RasterDevice(300).WritePng(*document, 0, png);
        EXPECT_EQ(ReadBarCode(png), AccessKey) << barCode.Dump();

        // The PDF's vector bars, rasterised at 300 dpi by another renderer.
        const std::string pdf = folder_.Path() + "key.pdf";
        PdfDevice::WriteFile(*document, pdf);
        // With -singlefile, pdftoppm writes the prefix plus .png, which is why the next check
        // reads fromPdf.png.
        testing::RunProgram(
            {"pdftoppm", "-r", "300", "-png", "-singlefile", pdf, folder_.Path() + "fromPdf"});
        EXPECT_EQ(ReadBarCode(folder_.Path() + "fromPdf.png"), AccessKey) << barCode.Dump();
    }
}

TEST_F(RasterDeviceTest, BarsAreCrispAndKeepTheirPlace) {
    BarCode barCode;
    // The box has fractional coordinates, so its edges fall between pixels at each resolution
    // tried.
    barCode.box = {10.3, 10.7, 200.2, 20.1};
    barCode.data = AccessKey;
    auto document = OnePage({220, 40}, barCode);
    struct ResolutionCase {
        double dotsPerInch;
        // At 96 dpi the 297 modules of the key and its quiet zones get under a pixel each.
        bool wholePixelModules;
    };
    // At 96 dpi only placement is checked. At 203 and 300 dpi the bars must also be crisp and
    // whole modules wide.
    for (ResolutionCase example : {ResolutionCase{96, false}, {203, true}, {300, true}}) {
        CairoSurfacePtr surface = RasterDevice(example.dotsPerInch).RenderPage(*document, 0);
        // Converts points to pixels. At 203 dpi the scale is about 2.82, so the box's left edge at
        // 10.3 pt sits near pixel 29.04 and no ink may start before it.
        double scale = example.dotsPerInch / 72;
        Ink ink = FindInk(surface.get());
        ASSERT_TRUE(ink.Any());
        EXPECT_GE(ink.left, barCode.box.x * scale) << example.dotsPerInch;
        // The extra pixel allows for the column that the box's right edge only partly covers.
        EXPECT_LE(ink.right, barCode.box.Right() * scale + 1) << example.dotsPerInch;
        // The top and bottom edges may land on either side of the exact position, by up to one
        // pixel.
        EXPECT_NEAR(ink.top, barCode.box.y * scale, 1) << example.dotsPerInch;
        EXPECT_NEAR(ink.bottom, barCode.box.Bottom() * scale, 1) << example.dotsPerInch;
        if (!example.wholePixelModules) {
            continue;
        }
        // No grey edges, every column one colour, every bar and gap whole modules wide.
        std::vector<int> runs{0};
        // runs holds the widths of the alternating dark and light stretches along the top ink row.
        // It starts with one empty run so the first column has a run to count into.
        for (int x = ink.left; x < ink.right; ++x) {
            int grey = Grey(surface.get(), x, ink.top);
            // Only pure black or pure white is accepted. An antialiased bar edge would give a grey
            // in between and fail here.
            ASSERT_TRUE(grey == 0 || grey == 255) << x << " at " << example.dotsPerInch;
            // Each column must keep its top pixel's value all the way down, so bars have no
            // slanted or blurred ends.
            for (int y = ink.top; y < ink.bottom; ++y) {
                ASSERT_EQ(Grey(surface.get(), x, y), grey) << x << "," << y;
            }
            // A colour change against the previous column opens a new run. The leftmost column has
            // no previous column and always extends the first run.
            if (x > ink.left && grey != Grey(surface.get(), x - 1, ink.top)) {
                runs.push_back(0);
            }
            ++runs.back();
        }
        // The narrowest run is taken as one module. Runs of 3, 6 and 9 pixels pass with a module
        // of 3, while a run of 4 among them fails.
        int module = *std::min_element(runs.begin(), runs.end());
        for (int run : runs) {
            EXPECT_EQ(run % module, 0) << example.dotsPerInch;
        }
    }
}

TEST_F(RasterDeviceTest, EmptyBarCodeDataDrawsNothing) {
    BarCode barCode;
    barCode.box = {10, 10, 200, 20};
    // A default BarCode has no data, and nothing dark may reach the page.
    CairoSurfacePtr surface = RasterDevice(72).RenderPage(*OnePage({220, 40}, barCode), 0);
    EXPECT_FALSE(FindInk(surface.get()).Any());
}

TEST_F(RasterDeviceTest, PageImageHasThePageSizeAtTheResolution) {
    // The page is 595.2756 by 841.8898 pt with one Line. At 300/72 that is about 2480.3 by 3507.9
    // pixels, and the expected sizes of 2481 and 3508 are those values rounded up.
    auto document = OnePage({595.2756, 841.8898}, Line{});
    CairoSurfacePtr surface = RasterDevice(300).RenderPage(*document, 0);
    EXPECT_EQ(cairo_image_surface_get_width(surface.get()), 2481);
    EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 3508);
    // Page 1 does not exist in a one-page document, and a resolution of zero is refused when the
    // device is built.
    EXPECT_THROW(RasterDevice(300).RenderPage(*document, 1), ReportError);
    EXPECT_THROW(RasterDevice(0), ReportError);
    // The target's parent is a regular file, so writing must fail, and the error must name the
    // full target path.
    const std::string unreachable = folder_.Write("plain-file", "x") + "/page.png";
    try {
        RasterDevice(10).WritePng(*document, 0, unreachable);
        FAIL() << "wrote under a regular file";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(unreachable), std::string::npos) << error.Message();
    }
}

// The text as pango itself draws it when set up as the engine promises: 72 dpi, metrics and
// outlines unhinted, glyph positions unrounded.
CairoSurfacePtr DrawnByPango(const TextRun& run, double scale, int width, int height) {
    // With the resolution set to 72, one pango point is one cairo user unit, so the later
    // cairo_scale alone turns points into pixels.
    PangoFontMapPtr fontMap(pango_cairo_font_map_new());
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap.get()), 72);
    PangoContextPtr context(pango_font_map_create_context(fontMap.get()));
    CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context.get(), options.get());
    // Unrounded glyph positions, together with hinting turned off above, give the layout the
    // engine is expected to match.
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    PangoFontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), run.style.font.family.c_str());
    pango_font_description_set_weight(
        font.get(), run.style.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        font.get(), run.style.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango takes sizes in PANGO_SCALE units, so a 7 pt font is passed as 7 * PANGO_SCALE.
    pango_font_description_set_size(font.get(),
                                    static_cast<int>(run.style.font.sizePoints * PANGO_SCALE));
    PangoLayoutPtr layout(pango_layout_new(context.get()));
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // This table is indexed by the alignment's enumerator value, which relies on Left, Centre and
    // Right being 0, 1 and 2.
    const PangoAlignment alignments[] = {PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER, PANGO_ALIGN_RIGHT};
    pango_layout_set_alignment(layout.get(), alignments[static_cast<int>(run.style.alignment)]);
    bool wraps = run.style.wrap == WordWrap::On;
    // A wrapping run breaks lines at the box width. A width of -1 leaves the layout unbounded, so
    // the line never wraps.
    pango_layout_set_width(layout.get(),
                           wraps ? static_cast<int>(run.box.width * PANGO_SCALE) : -1);
    pango_layout_set_text(layout.get(), run.text.c_str(), -1);
    double offset = 0;
    if (!wraps) {
        PangoRectangle logical;
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        // Without a width, pango aligns lines only against each other, so the whole block is
        // shifted inside the box here. The shift is the slack times the alignment index over 2:
        // with a 150 pt box and 100 pt of text, Left gives 0, Centre 25 and Right 50.
        double slack = run.box.width - static_cast<double>(logical.width) / PANGO_SCALE;
        offset = slack * static_cast<int>(run.style.alignment) / 2;
    }
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CairoPtr cairo(cairo_create(surface.get()));
    // The surface starts as white paper, matching the page the device draws on, before the ink is
    // set to black.
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    cairo_scale(cairo.get(), scale, scale);
    cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    cairo_move_to(cairo.get(), run.box.x + offset, run.box.y);
    pango_cairo_show_layout(cairo.get(), layout.get());
    // The context is destroyed and the surface flushed before the caller reads the pixels.
    cairo.reset();
    cairo_surface_flush(surface.get());
    return surface;
}

// The player draws the glyphs it kept from the measured layout; pango drawing the same text must
// give the same picture.
TEST_F(RasterDeviceTest, TextLooksAsPangoDrawsIt) {
    const double dotsPerInch = 200;
    struct TextCase {
        std::string text;
        TextStyle style;
    };
    // The cases cover bold, italic, all three alignments, an explicit line break and a run that
    // wraps.
    const TextCase cases[] = {
        {"DESTINATÁRIO/REMETENTE", {{"Arial", 7, true}, HorizontalAlignment::Left, WordWrap::Off}},
        {"R$ 1.234,56\nValor", {{"Times New Roman", 9}, HorizontalAlignment::Right, WordWrap::Off}},
        {"VALOR TOTAL DA NOTA", {{"Arial", 5}, HorizontalAlignment::Centre, WordWrap::Off}},
        {"Documento emitido por ME ou EPP optante pelo Simples Nacional; não gera direito a "
         "crédito fiscal de IPI.",
         {{"Arial", 6, false, true}, HorizontalAlignment::Centre, WordWrap::On}},
    };
    for (const TextCase& example : cases) {
        TextRun run;
        run.box = {12.5, 20.25, 150, 60};
        run.text = example.text;
        run.style = example.style;
        // The rendered page's size is reused for pango's surface, so both pixel grids line up one
        // to one.
        CairoSurfacePtr drawn = RasterDevice(dotsPerInch).RenderPage(*OnePage({180, 100}, run), 0);
        CairoSurfacePtr expected =
            DrawnByPango(run, dotsPerInch / 72, cairo_image_surface_get_width(drawn.get()),
                         cairo_image_surface_get_height(drawn.get()));
        int differing = 0;
        int inked = 0;
        for (int y = 0; y < cairo_image_surface_get_height(drawn.get()); ++y) {
            for (int x = 0; x < cairo_image_surface_get_width(drawn.get()); ++x) {
                int grey = Grey(drawn.get(), x, y);
                inked += grey < 128 ? 1 : 0;
                // A pixel counts as different only if it is off by more than 16 grey levels.
                differing += std::abs(grey - Grey(expected.get(), x, y)) > 16 ? 1 : 0;
            }
        }
        // This makes sure text was actually drawn, so two blank pages cannot pass just by
        // agreeing.
        EXPECT_GT(inked, 100) << example.text;
        EXPECT_EQ(differing, 0) << example.text;
    }
}

// Texts are drawn together for speed, yet an item listed after a text still covers it.
TEST_F(RasterDeviceTest, LaterItemsCoverEarlierText) {
    TextRun text;
    text.box = {10, 10, 100, 20};
    text.text = "MMMMMMMM";
    text.style = {{"Arial", 12, true}, HorizontalAlignment::Left, WordWrap::Off};
    // A white fill with no stroke, larger than the text box, leaves no ink of its own.
    Rectangle cover;
    cover.box = {5, 5, 110, 30};
    cover.strokeWidthPoints = 0;
    cover.fill = White;
    // The frame is a red outline on the same box with no fill.
    Rectangle frame = cover;
    frame.strokeWidthPoints = 1;
    frame.fill.reset();
    frame.stroke = {255, 0, 0, 255};
    // A blue horizontal rule at y 18 pt, running across the text's box.
    Line strike{{5, 18}, {115, 18}, 2, LineStyle::Solid, {0, 0, 255, 255}};
    // Renders the items at 144 dpi in the order they are listed, which is the order under test.
    auto draw = [&](std::vector<DisplayItem> items) {
        DocumentBuilder builder({120, 40}, measurer_);
        std::size_t page = builder.AddPage();
        for (DisplayItem& item : items) {
            builder.Add(page, std::move(item));
        }
        return RasterDevice(144).RenderPage(*builder.Finish(), 0);
    };
    // Text drawn before the cover is fully hidden by it.
    EXPECT_FALSE(FindInk(draw({text, cover}).get()).Any());
    EXPECT_TRUE(FindInk(draw({cover, text}).get()).Any());
    // Text listed again after the cover shows again, even though an earlier copy was covered.
    EXPECT_TRUE(FindInk(draw({text, frame, cover, text}).get()).Any());
    Rectangle blank = cover;
    blank.box = {0, 0, 120, 40};
    // Red and blue both average to a grey of 85, so the frame and the rule count as ink unless the
    // page-sized white box drawn last hides them.
    EXPECT_FALSE(FindInk(draw({frame, strike, blank}).get()).Any());
    // The blue rule drawn after the text crosses it in blue, over the letters' ink.
    CairoSurfacePtr alone = draw({text});
    CairoSurfacePtr crossed = draw({text, strike});
    // At 144 dpi a point is two pixels, so row 36 is y 18 pt, the rule's centre line.
    const int row = 36;
    int inkedColumn = -1;
    // Finds the first pure black pixel in that row when the text is drawn alone, a column where a
    // letter is inked.
    for (int x = 0; x < cairo_image_surface_get_width(alone.get()) && inkedColumn < 0; ++x) {
        if (Grey(alone.get(), x, row) == 0) {
            inkedColumn = x;
        }
    }
    ASSERT_GE(inkedColumn, 0);
    auto pixelAt = [&](cairo_surface_t* surface) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        std::uint32_t pixel;
        std::memcpy(&pixel, data + row * cairo_image_surface_get_stride(surface) + inkedColumn * 4,
                    4);
        // Masking off alpha leaves 0xRRGGBB, so blue reads 0x0000ff and black reads 0.
        return pixel & 0xffffff;
    };
    EXPECT_EQ(pixelAt(crossed.get()), 0x0000ffu);
    // And the text written after the rule covers it.
    EXPECT_EQ(pixelAt(draw({strike, text}).get()), 0x000000u);
}

// Counter-clockwise turns: 90 reads bottom to top with the letters' tops to the left, 270 top to
// bottom with the tops to the right (the contingency phrase along the right edge).
TEST_F(RasterDeviceTest, RotatedTextLandsInItsBoxFacingTheRightWay) {
    const double dotsPerInch = 144;
    const double scale = dotsPerInch / 72;
    FontSpec font{"Arial", 9};
    const std::string text = "EMITIDA EM CONTINGENCIA";
    // The measured single-line width is the length the ink should span along the line direction.
    double textLength = measurer_->SingleLineWidth(text, font);
    struct RotationCase {
        TextRotation rotation;
        PageBox box;
        // Which end of the box the text starts from, as a fraction of its width and height.
        double startX;
        double startY;
    };
    // The unturned and 180-degree cases use a wide box. The 90 and 270-degree cases use a tall box
    // of the same size.
    const RotationCase cases[] = {
        {TextRotation::None, {50, 40, 200, 20}, 0, 0},
        {TextRotation::Ccw90, {50, 40, 20, 200}, 0, 1},
        {TextRotation::Ccw180, {50, 40, 200, 20}, 1, 1},
        {TextRotation::Ccw270, {50, 40, 20, 200}, 1, 0},
    };
    for (const RotationCase& example : cases) {
        TextRun run;
        run.box = example.box;
        run.text = text;
        run.style = {font, HorizontalAlignment::Left, WordWrap::Off};
        run.rotation = example.rotation;
        CairoSurfacePtr surface =
            RasterDevice(dotsPerInch).RenderPage(*OnePage({300, 280}, run), 0);
        Ink ink = FindInk(surface.get());
        ASSERT_TRUE(ink.Any());
        const PageBox& box = example.box;
        const std::string name = run.Dump();
        // The ink must stay inside the box, with one pixel of slack on each side.
        EXPECT_GE(ink.left, box.x * scale - 1) << name;
        EXPECT_LE(ink.right, box.Right() * scale + 1) << name;
        EXPECT_GE(ink.top, box.y * scale - 1) << name;
        EXPECT_LE(ink.bottom, box.Bottom() * scale + 1) << name;
        // The ink runs along the line direction for the text's length, from the expected end.
        bool sideways = box.height > box.width;
        // In a tall box the text runs vertically, so the vertical extent is the length that is
        // measured.
        double along = (sideways ? ink.bottom - ink.top : ink.right - ink.left) / scale;
        EXPECT_NEAR(along, textLength, 2) << name;
        double inkX = (ink.left + ink.right) / 2.0 / scale;
        double inkY = (ink.top + ink.bottom) / 2.0 / scale;
        double startX = box.x + box.width * example.startX;
        double startY = box.y + box.height * example.startY;
        // The ink's centre must lie within half the box of the start corner. For Ccw90 the start
        // is (50, 240), so the centre must be below y 140, in the lower half, where upward text
        // begins.
        EXPECT_LT(std::abs(inkX - startX), box.width / 2) << name;
        EXPECT_LT(std::abs(inkY - startY), box.height / 2) << name;
    }
}

}  // namespace
}  // namespace trevolan::report
