/*
 * Checks the display document model. Dump is checked to print one line per item, with two-decimal
 * numbers that stay the same under a comma-decimal locale, escaped text, and defaults shown
 * explicitly. Bounds is checked for each item kind, LineLengthPoints for each rotation, Image's
 * placement for each scaling and placement, and DocumentBuilder for what it refuses. One
 * TextMeasurer is created for the whole suite and shared by every builder. PngPicture encodes a
 * real PNG with Cairo and decodes it again, so image items carry a picture of a known pixel size.
 */
#include "report/document/document.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_support.h"
#include "report/text/report_error.h"

namespace trevolan::report {
namespace {

// Cairo's PNG stream callback: the closure is the std::string being filled, each chunk is
// appended, and success is always reported.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG of the given size, so that image items have a picture to describe.
std::shared_ptr<const DecodedImage> PngPicture(int width, int height) {
    // Only the surface's size matters here; the pixels are never read by these tests.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
    cairo_surface_destroy(surface);
    // The PNG bytes are decoded again through ImageLoader, so the image carries the size and
    // format that Dump and PictureBox report.
    return ImageLoader::FromBytes(bytes);
}

class DocumentTest : public ::testing::Test {
protected:
    // One measurer serves the whole suite and is released at teardown, so none outlives the tests
    // that use it.
    static void SetUpTestSuite() { measurer_ = TextMeasurer::Create(); }
    static void TearDownTestSuite() { measurer_.reset(); }

    static std::shared_ptr<const TextMeasurer> measurer_;
};

std::shared_ptr<const TextMeasurer> DocumentTest::measurer_;

TEST_F(DocumentTest, DumpsEveryItemOnOneStableLine) {
    // Sizes are in points; Dump rounds them to two decimals, so 595.2756 prints as 595.28.
    DocumentBuilder builder({595.2756, 841.8898}, measurer_);
    builder.SetInfo({"DANFE 1234", "Emitente", "NF-e", "trevolan"});
    std::size_t first = builder.AddPage();
    std::size_t second = builder.AddPage();
    TextRun run;
    run.box = {18, 20.5, 100, 7};
    run.text = "DESTINATÁRIO \"A\"\r\nlinha\\2";
    run.style = {{"Arial", 6, true, false}, HorizontalAlignment::Right, WordWrap::Off};
    run.rotation = TextRotation::Ccw270;
    builder.Add(first, run);
    TextRun plain;
    // Dump rounds to two places: the expected text shows 1.004 as 1.00 and 2.005 as 2.01.
    plain.box = {1.004, 2.005, 3, 4};
    plain.text = "x";
    plain.style.font = {"Times New Roman", 9, false, true};
    plain.clip = ClipMode::None;
    // A colour that is not opaque prints with its alpha as a fourth byte, "#ff001080", while
    // opaque black prints as "#000000".
    plain.colour = {255, 0, 16, 128};
    builder.Add(first, plain);
    builder.Add(first, Line{{10, 30}, {200, 30}, 0.75, LineStyle::Dashed, Black});
    Rectangle box;
    box.box = {10, 40, 50, 20};
    box.fill = White;
    // The stroke of 0.50 and the black colour in the expected dump are the rectangle's defaults,
    // since only the box, fill and radius are set here.
    box.cornerRadiusPoints = 2;
    builder.Add(second, box);
    builder.Add(
        second,
        Image{
            {0, 0, 80, 50}, PngPicture(120, 80), ImageScaling::KeepAspect, ImagePlacement::Centre});
    BarCode barCode;
    barCode.box = {300, 60, 200, 30};
    barCode.data = "3524";
    // Only the box and data are set; module, quiet zone, alignment and colour appear in the dump
    // with their default values.
    builder.Add(second, barCode);
    // The outline's page index counts from zero but dumps from one, so index 0 prints as page=1.
    builder.AddOutlineEntry({"Nota 1234", 0, 0});
    builder.AddOutlineEntry({"Folha 2", 1, 1});
    auto document = builder.Finish();

    const std::string expected =
        "document size=595.28x841.89 pages=2\n"
        "info title=\"DANFE 1234\" author=\"Emitente\" subject=\"NF-e\" creator=\"trevolan\"\n"
        "outline level=0 page=1 \"Nota 1234\"\n"
        "outline level=1 page=2 \"Folha 2\"\n"
        "page 1\n"
        "  text box=18.00,20.50,100.00,7.00 font=\"Arial\" size=6.00 bold align=right wrap=off "
        "rotation=270 clip=box colour=#000000 \"DESTINATÁRIO \\\"A\\\"\\r\\nlinha\\\\2\"\n"
        "  text box=1.00,2.01,3.00,4.00 font=\"Times New Roman\" size=9.00 italic align=left "
        "wrap=on rotation=0 clip=none colour=#ff001080 \"x\"\n"
        "  line 10.00,30.00 to 200.00,30.00 width=0.75 dashed colour=#000000\n"
        "page 2\n"
        "  rectangle box=10.00,40.00,50.00,20.00 stroke=0.50 colour=#000000 fill=#ffffff "
        "radius=2.00\n"
        "  image box=0.00,0.00,80.00,50.00 120x80 png scaling=keep-aspect placement=centre\n"
        "  barcode box=300.00,60.00,200.00,30.00 module=0.00 quiet=10 align=centre "
        "colour=#000000 \"3524\"\n";
    // The text's quotes, backslash, \r and \n are escaped, so every item stays on a single line.
    EXPECT_EQ(document->Dump(), expected);

    // Numbers never take the process locale's decimal comma.
    testing::ScopedLocale brazil("pt_BR.UTF-8");
    // The locale check runs only where pt_BR.UTF-8 is installed; elsewhere the first comparison is
    // the only one.
    if (brazil.Available()) {
        EXPECT_EQ(document->Dump(), expected);
    }
}

TEST_F(DocumentTest, ItemsReportTheirBounds) {
    TextRun run;
    run.box = {10, 20, 30, 40};
    Rectangle box;
    box.box = {10, 20, 30, 40};
    // The stroke straddles the edge, so the bounds grow by half the width on every side:
    // {10,20,30,40} with width 2 becomes {9,19,32,42}.
    box.strokeWidthPoints = 2;
    Rectangle unstroked = box;
    unstroked.strokeWidthPoints = 0;
    unstroked.fill = Black;
    BarCode barCode;
    barCode.box = {1, 2, 3, 4};
    struct BoundsCase {
        DisplayItem item;
        PageBox expected;
    };
    // Line bounds are sorted by coordinate and grow by half the width: from (50,10) to (20,10)
    // with width 1 gives x 19.5, width 31 and height 1. The vertical line with width 0.5 grows by
    // 0.25, giving 4.75, 9.75, 0.5 and 20.5.
    const BoundsCase cases[] = {
        {run, {10, 20, 30, 40}},
        {Line{{50, 10}, {20, 10}, 1, LineStyle::Solid, Black}, {19.5, 9.5, 31, 1}},
        {Line{{5, 30}, {5, 10}, 0.5, LineStyle::Solid, Black}, {4.75, 9.75, 0.5, 20.5}},
        {box, {9, 19, 32, 42}},
        {unstroked, {10, 20, 30, 40}},
        {Image{{7, 8, 9, 10}, nullptr, ImageScaling::Stretch, ImagePlacement::TopLeft},
         {7, 8, 9, 10}},
        {barCode, {1, 2, 3, 4}},
    };
    for (const BoundsCase& example : cases) {
        EXPECT_EQ(Bounds(example.item), example.expected) << Dump(example.item);
    }
    EXPECT_TRUE(PageBox({0, 0, 10, 10}).Intersects({9, 9, 5, 5}));
    // Boxes that only touch at the edge x = 10 do not count as intersecting.
    EXPECT_FALSE(PageBox({0, 0, 10, 10}).Intersects({10, 0, 5, 5}));
}

TEST_F(DocumentTest, RotatedTextWrapsAlongTheBoxHeight) {
    TextRun run;
    run.box = {0, 0, 12, 700};
    // For 0 and 180 degrees a line runs along the box width; for 90 and 270 degrees it runs along
    // the height.
    EXPECT_EQ(run.LineLengthPoints(), 12);
    run.rotation = TextRotation::Ccw270;
    EXPECT_EQ(run.LineLengthPoints(), 700);
    run.rotation = TextRotation::Ccw90;
    EXPECT_EQ(run.LineLengthPoints(), 700);
    run.rotation = TextRotation::Ccw180;
    EXPECT_EQ(run.LineLengthPoints(), 12);
}

TEST_F(DocumentTest, PlacesPicturesByScaling) {
    // At 96 dpi one pixel is 0.75 points, so 96 × 48 pixels become 72 × 36 points.
    auto picture = PngPicture(96, 48);  // 72 x 36 points at the default 96 dpi
    struct PictureCase {
        ImageScaling scaling;
        ImagePlacement placement;
        PageBox expected;
    };
    // KeepAspect fits the 2:1 picture into 100 × 100 as 100 × 50, and centring moves it down by
    // (100 - 50) / 2, to y 35. Natural keeps 72 × 36, and centring gives x 10 + 14 = 24 and y 10 +
    // 32 = 42.
    const PictureCase cases[] = {
        {ImageScaling::Stretch, ImagePlacement::Centre, {10, 10, 100, 100}},
        {ImageScaling::KeepAspect, ImagePlacement::TopLeft, {10, 10, 100, 50}},
        {ImageScaling::KeepAspect, ImagePlacement::Centre, {10, 35, 100, 50}},
        {ImageScaling::Natural, ImagePlacement::TopLeft, {10, 10, 72, 36}},
        {ImageScaling::Natural, ImagePlacement::Centre, {24, 42, 72, 36}},
    };
    for (const PictureCase& example : cases) {
        Image image{{10, 10, 100, 100}, picture, example.scaling, example.placement};
        EXPECT_EQ(image.PictureBox(), example.expected) << image.Dump();
    }
}

TEST_F(DocumentTest, BuilderRefusesABrokenOutlineAndUseAfterFinish) {
    {
        DocumentBuilder builder({100, 100}, measurer_);
        builder.AddPage();
        // The builder has a single page, and a bad outline entry is accepted here but rejected
        // with ReportError only at Finish.
        builder.AddOutlineEntry({"Nota", 1, 0});
        EXPECT_THROW(builder.Finish(), ReportError);
    }
    {
        DocumentBuilder builder({100, 100}, measurer_);
        builder.AddPage();
        builder.AddOutlineEntry({"Folha", 0, 1});
        EXPECT_THROW(builder.Finish(), ReportError);
    }
    DocumentBuilder builder({100, 100}, measurer_);
    // Asking for the items of a page that has not been added throws rather than returning an empty
    // list.
    EXPECT_THROW(builder.Items(0), ReportError);
    builder.AddPage();
    builder.Finish();
    // After Finish the builder refuses further calls, including a second Finish.
    EXPECT_THROW(builder.AddPage(), ReportError);
    EXPECT_THROW(builder.Finish(), ReportError);
    // A null measurer is refused when the builder is constructed.
    EXPECT_THROW(DocumentBuilder({100, 100}, nullptr), ReportError);
}

}  // namespace
}  // namespace trevolan::report
