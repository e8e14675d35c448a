/*
 * Tests PdfWriter and PdfDevice by writing documents built with DocumentBuilder and reading them
 * back with outside tools: pdftotext, pdftoppm, pdftohtml and pdfimages, plus qpdf where
 * installed. One TextMeasurer is created for the whole suite and shared by every builder, and each
 * test writes into its own temporary folder. Font subsets are checked directly with FreeType
 * against the face cairo shaped the text with. Page drawings are compared with the RasterDevice
 * rendering cell by cell, so anti-aliasing differences pass while misplaced or missing drawing
 * fails.
 */
#include "report/output/pdf_writer.h"

#include <cairo-ft.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include FT_OUTLINE_H

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "report/output/pdf_device.h"
#include "report/output/pdf_font_subsetter.h"
#include "report/output/raster_device.h"

namespace trevolan::report {
namespace {

// The non-empty lines of a poppler tool's output, without trailing blanks and without the form
// feed pdftotext ends each page with.
std::string Inflate(const std::string& deflated, std::size_t length) {
    // uncompress needs a buffer at least as large as the inflated data, so the caller passes the
    // inflated length. size comes back as the bytes actually written, and the string is cut to it.
    std::string bytes(length, '\0');
    uLongf size = static_cast<uLongf>(length);
    int result = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size,
                            reinterpret_cast<const Bytef*>(deflated.data()),
                            static_cast<uLong>(deflated.size()));
    // A failed inflate is recorded as a test failure, but EXPECT does not stop the function, so it
    // still returns.
    EXPECT_EQ(result, Z_OK);
    bytes.resize(size);
    return bytes;
}

// Grey levels (0 black to 255 white) of a page picture.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<int> grey;

    int At(int x, int y) const { return grey[static_cast<std::size_t>(y) * width + x]; }
};

// Reads the surface as 4 bytes per pixel, each pixel as a native 32-bit word. It averages the red,
// green and blue bytes (bits 16, 8 and 0) and ignores alpha; a pure red pixel gives (255+0+0)/3 =
// 85.
GreyPicture FromSurface(cairo_surface_t* surface) {
    GreyPicture picture;
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t pixel;
            // Rows may be padded, so each row starts at y*stride rather than y*width*4.
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            picture.grey.push_back(
                static_cast<int>((pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff)) / 3);
        }
    }
    return picture;
}

// A binary PGM as pdftoppm -gray writes it.
GreyPicture FromPgm(const std::string& bytes) {
    GreyPicture picture;
    std::istringstream header(bytes);
    std::string magic;
    int maximum = 0;
    // The header is whitespace-separated tokens: magic, width, height and maximum grey value.
    header >> magic >> picture.width >> picture.height >> maximum;
    // One whitespace byte follows the maximum value before the raster, so the data starts one past
    // where the stream stopped reading.
    std::size_t offset = static_cast<std::size_t>(header.tellg()) + 1;
    // Anything but an 8-bit binary grey map, or a raster shorter than width*height bytes, yields
    // an empty picture. Its 0 by 0 size then fails the size checks in DifferingCells.
    if (magic != "P5" || maximum != 255 ||
        bytes.size() < offset + static_cast<std::size_t>(picture.width) * picture.height) {
        return {};
    }
    for (std::size_t index = 0; index < static_cast<std::size_t>(picture.width) * picture.height;
         ++index) {
        // Cast through unsigned char so bytes above 127 give greys of 128 to 255 rather than
        // negative values.
        picture.grey.push_back(static_cast<unsigned char>(bytes[offset + index]));
    }
    return picture;
}

// Alignment and wrapping default to left and off, so most tests need only the box, text and font.
TextRun Text(PageBox box, std::string text, FontSpec font,
             HorizontalAlignment alignment = HorizontalAlignment::Left,
             WordWrap wrap = WordWrap::Off) {
    TextRun run;
    run.box = box;
    run.text = std::move(text);
    run.style = {std::move(font), alignment, wrap};
    return run;
}

class PdfWriterTest : public ::testing::Test {
protected:
    // One measurer serves every test in the suite and is released after the last one.
    static void SetUpTestSuite() { measurer_ = TextMeasurer::Create(); }
    static void TearDownTestSuite() { measurer_.reset(); }

    void SetUp() override {
        // Every test reads its output back with poppler tools, so each test is skipped before
        // writing anything when they are absent.
        if (!testing::PdfToolsInstalled()) {
            GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) is not installed";
        }
    }

    // Writes through PdfDevice into the test's temporary folder and returns the path for the
    // tools. Reusing a name within one test overwrites the earlier file.
    std::string WritePdf(const Document& document, const std::string& name) {
        const std::string path = folder_.Path() + name;
        PdfDevice::WriteFile(document, path);
        return path;
    }

    static constexpr int DotsPerInch = 144;
    // Ink is compared per square of Cell pixels.
    static constexpr int Cell = 4;

    // Counts the whole Cell-pixel squares on the page at DotsPerInch, the same squares
    // DifferingCells walks. A 300 by 220 point page at 144 dpi is 600 by 440 pixels, or 150 by 110
    // cells, 16500 in all. The tests therefore allow fewer than 16500/500 = 33 differing cells.
    static int CellCount(const Document& document) {
        double pixels = DotsPerInch / 72.0;
        return static_cast<int>(document.Size().width * pixels / Cell) *
               static_cast<int>(document.Size().height * pixels / Cell);
    }

    // The cells of the first page whose ink differs between the screen rendering (cairo) and
    // the PDF rendered by poppler. Two renderers smooth edges differently and may round a
    // baseline to different pixel rows, so single pixels differ; what is drawn where must not.
    // A missing clip, a wrong turn or glyphs drifting along a line show in many cells.
    int DifferingCells(const Document& document) {
        const std::string path = WritePdf(document, "page.pdf");
        // The screen side is page 0 rendered by RasterDevice at the same resolution, so both
        // pictures should have the same pixel size.
        GreyPicture screen = FromSurface(RasterDevice(DotsPerInch).RenderPage(document, 0).get());
        // -singlefile makes pdftoppm write page.pgm with no page-number suffix, and -gray makes it
        // a P5 map that FromPgm reads.
        testing::RunProgram({"pdftoppm", "-r", std::to_string(DotsPerInch), "-gray", "-singlefile",
                             path, folder_.Path() + "page"});
        GreyPicture printed = FromPgm(testing::ReadFile(folder_.Path() + "page.pgm"));
        EXPECT_EQ(printed.width, screen.width);
        EXPECT_EQ(printed.height, screen.height);
        if (printed.width != screen.width || printed.height != screen.height) {
            // Counting every cell as differing makes the caller's bound fail whenever the sizes
            // disagree or the PGM could not be read.
            return CellCount(document);
        }
        int differing = 0;
        for (int top = 0; top + Cell <= screen.height; top += Cell) {
            for (int left = 0; left + Cell <= screen.width; left += Cell) {
                int screenInk = 0;
                int printedInk = 0;
                for (int y = top; y < top + Cell; ++y) {
                    for (int x = left; x < left + Cell; ++x) {
                        // Ink is 255 minus grey, so white adds nothing and black adds 255 per
                        // pixel.
                        screenInk += 255 - screen.At(x, y);
                        printedInk += 255 - printed.At(x, y);
                    }
                }
                // A cell differs when its total ink differs by more than a quarter of a fully
                // black cell: 255*4*4/4 = 1020, about four black pixels' worth.
                if (std::abs(screenInk - printedInk) > 255 * Cell * Cell / 4) {
                    ++differing;
                }
            }
        }
        return differing;
    }

    testing::TemporaryFolder folder_;
    static std::shared_ptr<const TextMeasurer> measurer_;
};

std::shared_ptr<const TextMeasurer> PdfWriterTest::measurer_;

TEST_F(PdfWriterTest, TextReadsBackExactlyWithAccentsAndOtherScripts) {
    const std::pair<std::string, FontSpec> lines[] = {
        {"DESTINATÁRIO/REMETENTE: AÇÃO, CORAÇÃO E PÃO", {"Arial", 9, true}},
        {"Informações complementares: naïve façade, São João", {"Arial", 8}},
        {"Καλημέρα κόσμε", {"Arial", 10}},
        {"Привет, мир", {"Times New Roman", 10, false, true}},
        {"Nº 000.001.234 – R$ 1.234,56", {"Times New Roman", 10, true}},
        // Glyph ids whose bytes are string delimiters, a backslash and a carriage return.
        {"EF *Fatura* (1/2) \\ yyyy", {"Arial", 8}},
    };
    std::vector<std::pair<std::string, FontSpec>> written(std::begin(lines), std::end(lines));
    // Fonts with compact (CFF) outlines are embedded another way; one is tried where installed.
    if (measurer_->ResolvedFamily({"Nimbus Sans", 10}) == "Nimbus Sans") {
        written.push_back({"Ação – office file flow", {"Nimbus Sans", 10}});
    }
    // Boxes 14 points tall set 20 apart keep each run on its own output line, so line index
    // matches run index.
    DocumentBuilder builder({400, 200}, measurer_);
    std::size_t page = builder.AddPage();
    double y = 20;
    for (const auto& [text, font] : written) {
        builder.Add(page, Text({20, y, 360, 14}, text, font));
        y += 20;
    }
    const std::string path = WritePdf(*builder.Finish(), "scripts.pdf");

    // -raw keeps the text in content-stream order rather than layout order, so the lines can be
    // compared run by run.
    std::vector<std::string> drawn = testing::ToolOutputLines(
        testing::RunProgram({"pdftotext", "-raw", "-enc", "UTF-8", path, "-"}).value_or(""));
    // Equal counts are asserted first to guard the indexing below.
    ASSERT_EQ(drawn.size(), written.size());
    for (std::size_t index = 0; index < drawn.size(); ++index) {
        EXPECT_EQ(drawn[index], written[index].first);
    }
}

// Every glyph drawn is in the embedded subset with the outline and advance it has in the font
// the text was shaped with, accented capitals (built from other glyphs) included.
TEST_F(PdfWriterTest, SubsetsHoldEveryGlyphDrawnWithItsOutline) {
    const std::string text = "ÁÉÍÓÚÇÃÕ àéíóúçãõ Ñ ẞ € Ωμ Жя 0123456789";
    std::vector<FontSpec> fonts{{"Arial", 10}, {"Times New Roman", 10, true}};
    if (measurer_->ResolvedFamily({"Nimbus Sans", 10}) == "Nimbus Sans") {
        fonts.push_back({"Nimbus Sans", 10});
    }
    for (const FontSpec& font : fonts) {
        auto shaped = measurer_->Shape(text, {font, HorizontalAlignment::Left, WordWrap::Off}, 0);
        ASSERT_FALSE(shaped->GlyphRuns().empty());
        for (const GlyphRun& run : shaped->GlyphRuns()) {
            // Each run is subset on its own, with exactly the glyph ids it draws.
            PdfGlyphSet glyphs;
            for (const cairo_glyph_t& glyph : run.glyphs) {
                glyphs.Add(static_cast<unsigned>(glyph.index));
            }
            auto subset = PdfFontSubsetter::ForFont(run.font)->Subset(glyphs);
            // The subset must report the same glyph set it was asked for, with nothing dropped or
            // added.
            EXPECT_TRUE(subset->glyphs == glyphs);
            // The font program is stored deflated, and fontProgramLength is its inflated size,
            // which Inflate needs.
            const std::string program = Inflate(subset->fontProgram, subset->fontProgramLength);

            // Locks the FreeType face behind the cairo font. It is unlocked at the end of the run,
            // after the embedded face is done.
            FT_Face original = cairo_ft_scaled_font_lock_face(run.font);
            ASSERT_NE(original, nullptr);
            FT_Face embedded = nullptr;
            // The embedded face is opened in the original's FreeType library from the inflated
            // bytes, which stay alive in program while the face is used.
            ASSERT_EQ(FT_New_Memory_Face(original->glyph->library,
                                         reinterpret_cast<const FT_Byte*>(program.data()),
                                         static_cast<FT_Long>(program.size()), 0, &embedded),
                      0);
            // A program over 64 KiB is taken to mean the whole font was embedded rather than a
            // subset.
            EXPECT_LT(program.size(), 64u * 1024) << "not a subset";
            for (unsigned glyph : glyphs.Glyphs()) {
                // Unscaled, unhinted loading gives outlines and advances in font units, so the two
                // faces can be compared exactly.
                const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING;
                ASSERT_EQ(FT_Load_Glyph(original, glyph, flags), 0);
                FT_Pos advance = original->glyph->advance.x;
                FT_BBox expected;
                FT_Outline_Get_CBox(&original->glyph->outline, &expected);
                int points = original->glyph->outline.n_points;
                // Glyph ids are looked up unchanged in the embedded face, so the subset must keep
                // each glyph at its original id.
                ASSERT_EQ(FT_Load_Glyph(embedded, glyph, flags), 0) << font.family << " " << glyph;
                FT_BBox actual;
                FT_Outline_Get_CBox(&embedded->glyph->outline, &actual);
                EXPECT_EQ(embedded->glyph->outline.n_points, points) << glyph;
                EXPECT_EQ(embedded->glyph->advance.x, advance) << glyph;
                // The control box's left and top edges, with the point count and the advance,
                // catch a wrong, missing or shifted outline, such as an accented capital whose
                // parts were not carried over.
                EXPECT_EQ(actual.xMin, expected.xMin) << glyph;
                EXPECT_EQ(actual.yMax, expected.yMax) << glyph;
            }
            FT_Done_Face(embedded);
            cairo_ft_scaled_font_unlock_face(run.font);
        }
    }
}

// The cross-reference table gives each object's place, so readers need not rebuild it.
TEST_F(PdfWriterTest, CrossReferenceTablePointsAtEveryObject) {
    DocumentBuilder builder({200, 200}, measurer_);
    // The info entry, two pages and an outline entry give the table more than ten objects. The
    // parentheses and backslash in the text exercise string escaping.
    builder.SetInfo({"Título", "", "", ""});
    for (int index = 0; index < 2; ++index) {
        builder.Add(builder.AddPage(), Text({10, 10, 180, 12}, "Folha (1) \\ 2", {"Arial", 8}));
    }
    builder.AddOutlineEntry({"Nota", 0, 0});
    const std::string bytes = PdfWriter::Write(*builder.Finish());

    // rfind takes the last startxref, the one a reader uses. The offset follows the 10 characters
    // of the keyword and its newline.
    std::size_t startxref = bytes.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    std::size_t table = std::stoul(bytes.substr(startxref + 10));
    ASSERT_EQ(bytes.compare(table, 5, "xref\n"), 0);
    // The subsection header gives the first object number and the entry count, which must start at
    // 0 and cover every object.
    std::istringstream entries(bytes.substr(table + 5));
    int first = 0;
    int count = 0;
    entries >> first >> count;
    ASSERT_EQ(first, 0);
    ASSERT_GT(count, 10);
    std::string line;
    // Consumes the rest of the header line so the fixed-width entries start at the next read.
    std::getline(entries, line);
    for (int number = 0; number < count; ++number) {
        // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, the type at index 17 and a two-byte end of line. Entry 0 is the free head.
        char entry[21] = {};
        entries.read(entry, 20);
        ASSERT_EQ(entry[17], number == 0 ? 'f' : 'n') << number;
        if (number > 0) {
            std::size_t offset = std::stoul(std::string(entry, 10));
            std::string expected = std::to_string(number) + " 0 obj\n";
            // The recorded offset must land exactly on "N 0 obj" for that object's number.
            EXPECT_EQ(bytes.compare(offset, expected.size(), expected), 0) << number;
        }
    }
    // The trailer's /Size must equal the entry count.
    EXPECT_NE(bytes.find("/Size " + std::to_string(count) + " "), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n");

    // qpdf is optional; --version succeeding shows it is installed.
    if (testing::RunProgram({"qpdf", "--version"}).has_value()) {
        const std::string path = folder_.Path() + "checked.pdf";
        folder_.Write("checked.pdf", bytes);
        // qpdf prints its all-clear line when it finds only warnings; they must not fail the run.
        EXPECT_NE(testing::RunProgram({"qpdf", "--check", "--warning-exit-0", path})
                      .value_or("")
                      .find("No syntax or stream"),
                  std::string::npos);
    }
}

TEST_F(PdfWriterTest, WritesTheOutlineTreeAndTheMetadata) {
    DocumentBuilder builder({200, 200}, measurer_);
    builder.SetInfo({"DANFE nº 1234 – São Paulo", "Emitente", "NF-e", "zuraruza"});
    for (int index = 0; index < 3; ++index) {
        builder.Add(builder.AddPage(), Text({10, 10, 180, 12}, "Folha", {"Arial", 8}));
    }
    // The second number is the zero-based page and the third the nesting depth, as the expected
    // tree shows. "Itens (1/2)" sits two levels down on page 1, and "Nota 1235" returns to the top
    // on page 3.
    builder.AddOutlineEntry({"Nota 1234", 0, 0});
    builder.AddOutlineEntry({"Página 1", 0, 1});
    builder.AddOutlineEntry({"Itens (1/2)", 0, 2});
    builder.AddOutlineEntry({"Página 2", 1, 1});
    builder.AddOutlineEntry({"Nota 1235", 2, 0});
    const std::string path = WritePdf(*builder.Finish(), "outline.pdf");

    // The title is matched in decoded form, so its accents and dash must survive. Producer and
    // CreationDate must be present although SetInfo did not give them.
    std::string info = testing::PdfInfo(path);
    EXPECT_NE(info.find("Title:           DANFE nº 1234 – São Paulo"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         NF-e"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         zuraruza"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;

    // -i leaves images out. The XML holds the outline as nested outline elements, each item
    // carrying its one-based page.
    std::string xml =
        testing::RunProgram({"pdftohtml", "-xml", "-i", "-stdout", path}).value_or("");
    std::size_t outline = xml.find("<outline>");
    ASSERT_NE(outline, std::string::npos) << xml;
    std::vector<std::string> tree = testing::ToolOutputLines(xml.substr(outline));
    const std::vector<std::string> expected = {
        "<outline>",  "<item page=\"1\">Nota 1234</item>",
        "<outline>",  "<item page=\"1\">Página 1</item>",
        "<outline>",  "<item page=\"1\">Itens (1/2)</item>",
        "</outline>", "<item page=\"2\">Página 2</item>",
        "</outline>", "<item page=\"3\">Nota 1235</item>",
        "</outline>",
    };
    // Only the leading lines are compared, since more output may follow the outline.
    ASSERT_GE(tree.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(tree.begin(), tree.begin() + expected.size()), expected);
}

TEST_F(PdfWriterTest, TransparentPicturesGetASoftMask) {
    // Left half opaque red, right half fully transparent.
    CairoSurfacePtr source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20));
    CairoPtr cairo(cairo_create(source.get()));
    cairo_set_source_rgb(cairo.get(), 1, 0, 0);
    cairo_rectangle(cairo.get(), 0, 0, 20, 20);
    cairo_fill(cairo.get());
    cairo.reset();
    std::string png;
    // Encodes the surface to PNG in memory through a callback that appends each chunk, so the
    // picture reaches the builder as file bytes.
    cairo_surface_write_to_png_stream(
        source.get(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    DocumentBuilder builder({100, 60}, measurer_);
    std::size_t page = builder.AddPage();
    // A blue page-sized fill under the picture makes transparent pixels show as blue.
    builder.Add(page, Rectangle{{0, 0, 100, 60}, 0, Black, Colour{0, 0, 255, 255}, 0});
    builder.Add(page, Image{{10, 10, 80, 40},
                            ImageLoader::FromBytes(png),
                            ImageScaling::Stretch,
                            ImagePlacement::TopLeft});
    const std::string path = WritePdf(*builder.Finish(), "alpha.pdf");

    // pdfimages -list prints two header lines, then one line per image object: the picture itself,
    // then the soft mask holding its alpha.
    const std::string list = testing::RunProgram({"pdfimages", "-list", path}).value_or("");
    std::vector<std::string> images = testing::ToolOutputLines(list);
    ASSERT_EQ(images.size(), 4u) << list;
    EXPECT_NE(images[2].find(" image "), std::string::npos) << images[2];
    EXPECT_NE(images[3].find(" smask "), std::string::npos) << images[3];

    // The red half covers the blue page; the transparent half lets it show through.
    testing::RunProgram({"pdftoppm", "-r", "72", "-singlefile", path, folder_.Path() + "alpha"});
    std::string ppm = testing::ReadFile(folder_.Path() + "alpha.ppm");
    ASSERT_EQ(ppm.substr(0, 2), "P6");
    // The raster starts after the maximum-value line, with three bytes per pixel: red, green,
    // blue.
    std::size_t data = ppm.find("255\n") + 4;
    auto pixel = [&](int x, int y) {
        std::size_t at = data + (static_cast<std::size_t>(y) * 100 + x) * 3;
        return std::vector<int>{static_cast<unsigned char>(ppm[at]),
                                static_cast<unsigned char>(ppm[at + 1]),
                                static_cast<unsigned char>(ppm[at + 2])};
    };
    // The picture spans x 10 to 90, stretching the 40-pixel source over 80 points. Page x 30 is
    // source x 10, in the red half; page x 70 is source x 30, in the transparent half.
    EXPECT_EQ(pixel(30, 30), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(70, 30), (std::vector<int>{0, 0, 255}));
}

// Another renderer draws the PDF as cairo draws the display list on screen: text, turned and
// clipped text, lines, frames and fills land on the same pixels.
TEST_F(PdfWriterTest, PagesMatchTheScreenRendering) {
    DocumentBuilder builder({300, 220}, measurer_);
    std::size_t page = builder.AddPage();
    builder.Add(page, Text({10, 10, 280, 14}, "DANFE – Documento Auxiliar", {"Arial", 12, true},
                           HorizontalAlignment::Centre));
    builder.Add(page, Text({10, 30, 130, 60},
                           "Informações complementares de interesse do contribuinte, com quebras "
                           "de linha automáticas.",
                           {"Times New Roman", 8}, HorizontalAlignment::Right, WordWrap::On));
    // The run is wider than its 60 by 10 box, so both renderers must cut it at the box.
    TextRun clipped = Text({150, 30, 60, 10}, "TEXTO QUE NÃO CABE NA CAIXA", {"Arial", 9});
    clipped.colour = {160, 0, 0, 255};
    builder.Add(page, clipped);
    const TextRotation turns[] = {TextRotation::Ccw90, TextRotation::Ccw180, TextRotation::Ccw270};
    for (int index = 0; index < 3; ++index) {
        // The 90 and 270 degree turns get tall narrow boxes. The 180 degree turn gets a wide short
        // box below the clipped run and is the bold one.
        TextRun turned = Text({220 + index * 25.0, 30, 20, 100}, "GIRADO 123",
                              {"Arial", 8, index == 1}, HorizontalAlignment::Centre);
        turned.rotation = turns[index];
        if (turns[index] == TextRotation::Ccw180) {
            turned.box = {150, 50, 60, 12};
        }
        builder.Add(page, turned);
    }
    builder.Add(page, Line{{10, 140}, {290, 140}, 1, LineStyle::Dashed, Black});
    builder.Add(page, Line{{10, 150}, {200, 190}, 0.5, LineStyle::Solid, {0, 128, 0, 255}});
    builder.Add(page, Rectangle{{10, 160, 120, 50}, 1.5, Black, Colour{220, 220, 250, 255}, 8});
    builder.Add(page, Rectangle{{150, 160, 130, 50}, 0.5, {0, 0, 200, 255}, std::nullopt, 0});
    auto document = builder.Finish();
    EXPECT_LT(DifferingCells(*document), CellCount(*document) / 500);
}

// Where fontconfig makes up a bold (cairo emboldens the outlines) or an italic (a slanted font
// matrix) for a face that has neither, the PDF draws the same.
TEST_F(PdfWriterTest, MadeUpBoldAndItalicMatchTheScreenRendering) {
    const std::string family = "DejaVu Math TeX Gyre";
    // A different resolved family means another face would stand in, which has its own bold and
    // italic or draws differently.
    if (measurer_->ResolvedFamily({family, 10}) != family) {
        GTEST_SKIP() << family << " (a face without bold or italic) is not installed";
    }
    DocumentBuilder builder({300, 100}, measurer_);
    std::size_t page = builder.AddPage();
    // Index 0 is regular, 1 bold, 2 italic and 3 bold italic: odd indices are bold, and indices
    // from 2 up are italic.
    for (int index = 0; index < 4; ++index) {
        builder.Add(page, Text({10, 10 + index * 20.0, 280, 16}, "Documento Auxiliar 123",
                               {family, 12, index % 2 == 1, index >= 2}));
    }
    auto document = builder.Finish();
    EXPECT_LT(DifferingCells(*document), CellCount(*document) / 500);
}

}  // namespace
}  // namespace trevolan::report
