/*
 * Tests ImageLoader, which turns picture bytes or a file into a DecodedImage whose cairo surface
 * is then checked pixel by pixel. Pictures are built in memory by the fixture helpers, sometimes
 * damaged or given false headers, and are fed through FromBytes or, via a temporary folder,
 * through FromFile. The checks cover JPEG colour spaces, partial decoding of cut-off data, keeping
 * the JPEG bytes and resolution for PDF output, PNG alpha and resolution, and format detection by
 * content rather than by file name. They also cover refusals that must come from headers or from
 * the kind of path, before any decoding. Each refusal is expected as a ReportError, and refusals
 * of files must name the path.
 */
#include "report/document/image_loader.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "report/text/report_error.h"

namespace trevolan::report {
namespace {

using trevolan::testing::JpegDeclaringSize;
using trevolan::testing::PngDeclaringSize;
using trevolan::testing::PngWithResolution;
using trevolan::testing::SolidBmp;
using trevolan::testing::SolidGif;
using trevolan::testing::SolidJpeg;
using trevolan::testing::SolidPng;

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t PixelAt(const DecodedImage& image, int x, int y) {
    cairo_surface_t* surface = image.Surface();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    // Rows are addressed through the stride, which cairo may pad beyond width × 4 bytes, and each
    // pixel is one native-endian 32-bit word.
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    // The mask drops the top byte, which holds alpha in cairo's 32-bit formats, so RGB24 and
    // ARGB32 surfaces compare alike.
    return pixel & 0xffffff;
}

// Allows each of the three 8-bit channels to differ by up to 6, because JPEG is lossy. For
// example, 0xc61f2a is near 0xc81e28, with channel differences of 2, 1 and 2.
bool Near(std::uint32_t pixel, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        int difference = static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(difference) > 6) {
            return false;
        }
    }
    return true;
}

TEST(ImageLoader, DecodesJpegColourSpacesToRgb) {
    // The number of samples picks the colour space: 1 grey, 3 RGB, 4 CMYK.
    struct JpegCase {
        const char* name;
        std::vector<unsigned char> pixel;
        std::uint32_t expected;
    };
    // Adobe's CMYK is stored inverted (255 is no ink), which is what libjpeg writes for CMYK.
    const JpegCase cases[] = {
        {"rgb", {200, 30, 40}, 0xc81e28},
        {"grey", {128}, 0x808080},
        {"cmyk", {255, 0, 0, 255}, 0xff0000},
        {"cmyk with black", {255, 255, 0, 128}, 0x808000},
    };
    // Each case is a solid 17 × 9 picture of one colour, so any pixel should show that colour; the
    // centre pixel (8, 4) is the one read.
    for (const JpegCase& example : cases) {
        std::string bytes = SolidJpeg(17, 9, example.pixel);
        auto image = ImageLoader::FromBytes(bytes);
        EXPECT_EQ(image->WidthPixels(), 17) << example.name;
        EXPECT_EQ(image->HeightPixels(), 9) << example.name;
        // Every colour space, grey and CMYK included, must end as a 24-bit RGB surface with no
        // alpha.
        EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_RGB24);
        std::uint32_t pixel = PixelAt(*image, 8, 4);
        // For the last case, the inverted inks give red = 255 × 128 / 255 = 128 and green the
        // same, while blue = 0 × 128 / 255 = 0; hence 0x808000.
        EXPECT_TRUE(Near(pixel, example.expected)) << example.name << " " << std::hex << pixel;
    }
}

// A cut-off file shows the rows it holds rather than nothing.
TEST(ImageLoader, ShowsWhatADamagedJpegHolds) {
    std::string bytes = SolidJpeg(64, 64, {200, 30, 40});
    // Cut halfway through the picture data, which starts after the start-of-scan marker.
    std::size_t scan = bytes.find("\xFF\xDA");
    // Without the start-of-scan marker the cut point would be computed from npos, so the test
    // stops here instead.
    ASSERT_NE(scan, std::string::npos);
    // The kept length is the headers plus half of the bytes from the marker on. The size stays
    // known while the later rows are lost, and pixel (1, 1), in the first rows, must still show
    // the colour.
    auto image = ImageLoader::FromBytes(bytes.substr(0, scan + (bytes.size() - scan) / 2));
    EXPECT_EQ(image->WidthPixels(), 64);
    EXPECT_EQ(image->HeightPixels(), 64);
    EXPECT_TRUE(Near(PixelAt(*image, 1, 1), 0xc81e28)) << std::hex << PixelAt(*image, 1, 1);
}

TEST(ImageLoader, KeepsTheJpegBytesForThePdf) {
    // The 300 passed here must come back unchanged as ResolutionDpi.
    std::string bytes = SolidJpeg(8, 8, {1, 2, 3}, 300);
    auto image = ImageLoader::FromBytes(bytes);
    ASSERT_TRUE(image->IsJpeg());
    // The PDF embeds the JPEG as given, so the kept bytes must equal the input byte for byte.
    EXPECT_EQ(std::string(image->JpegBytes().begin(), image->JpegBytes().end()), bytes);
    EXPECT_DOUBLE_EQ(image->ResolutionDpi(), 300);
    // Natural width converts pixels to points at the declared resolution: 8 × 72 / 300 = 1.92
    // points.
    EXPECT_DOUBLE_EQ(image->NaturalWidthPoints(), 8 * 72.0 / 300);
}

TEST(ImageLoader, ReadsPngWithTransparencyAndResolution) {
    // The colour's last component is 0.5, so the surface has to keep alpha, which means ARGB32.
    std::string bytes = SolidPng(5, 3, {0, 0, 1, 0.5});
    auto image = ImageLoader::FromBytes(bytes);
    EXPECT_FALSE(image->IsJpeg());
    EXPECT_EQ(image->WidthPixels(), 5);
    EXPECT_EQ(image->HeightPixels(), 3);
    EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_ARGB32);
    // A PNG that declares no resolution is taken as 96 dpi.
    EXPECT_DOUBLE_EQ(image->ResolutionDpi(), 96);
    const unsigned char* attached = nullptr;
    unsigned long attachedLength = 0;
    // Only a JPEG carries its bytes through to the PDF, so a PNG surface has no JPEG MIME data and
    // the returned pointer stays null.
    cairo_surface_get_mime_data(image->Surface(), CAIRO_MIME_TYPE_JPEG, &attached, &attachedLength);
    EXPECT_EQ(attached, nullptr);

    auto declared = ImageLoader::FromBytes(PngWithResolution(bytes, 11811));  // 300 dpi
    // PNG states resolution in pixels per metre: 11811 × 0.0254 ≈ 299.999, which is within the
    // 0.01 tolerance of 300.
    EXPECT_NEAR(declared->ResolutionDpi(), 300, 0.01);
}

TEST(ImageLoader, ReadsFilesAndNamesThePathOnFailure) {
    testing::TemporaryFolder folder;
    std::string path = folder.Write("logo.jpg", SolidJpeg(4, 2, {9, 9, 9}));
    EXPECT_EQ(ImageLoader::FromFile(path)->WidthPixels(), 4);

    // Missing and unreadable files both fail with a ReportError whose message holds the full path,
    // so the user can tell which picture is at fault.
    const std::string missing = folder.Path() + "missing.png";
    try {
        ImageLoader::FromFile(missing);
        FAIL() << "a missing file was read";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(missing), std::string::npos) << error.Message();
    }
    // The PNG signature alone gets past format detection, so this file fails later, while being
    // decoded, and must still name its path.
    std::string broken = folder.Write("broken.png", "\x89PNG\r\n\x1a\n not really");
    try {
        ImageLoader::FromFile(broken);
        FAIL() << "a broken file was read";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(broken), std::string::npos) << error.Message();
    }
}

// Users' logos come as bitmaps and GIF pictures too, and under any name: the first bytes tell
// the format, not the extension.
TEST(ImageLoader, ReadsBmpAndGifPicturesWhateverTheirName) {
    const struct {
        const char* name;
        std::string bytes;
        int width;
        int height;
        std::uint32_t colour;
    } cases[] = {
        {"logo.bmp", SolidBmp(5, 3, {200, 30, 40}), 5, 3, 0xc81e28},
        {"logo.gif", SolidGif(7, 4, {10, 120, 250}), 7, 4, 0x0a78fa},
        {"bitmap.png", SolidBmp(2, 2, {0, 0, 255}), 2, 2, 0x0000ff},
        {"gif.jpg", SolidGif(3, 3, {255, 255, 0}), 3, 3, 0xffff00},
        {"jpeg.png", SolidJpeg(6, 2, {128}), 6, 2, 0x808080},
        {"jpeg", SolidJpeg(6, 2, {128}), 6, 2, 0x808080},
    };
    testing::TemporaryFolder folder;
    // The names deliberately disagree with the contents, and FromFile must pick the decoder from
    // the first bytes alone.
    for (const auto& picture : cases) {
        SCOPED_TRACE(picture.name);
        auto image = ImageLoader::FromFile(folder.Write(picture.name, picture.bytes));
        EXPECT_EQ(image->WidthPixels(), picture.width);
        EXPECT_EQ(image->HeightPixels(), picture.height);
        // BMP, GIF and grey JPEG pictures all come out as RGB24, with no alpha.
        EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_RGB24);
        // Every pixel is compared, not just one, so a wrong decoder or a flipped row order would
        // show.
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                EXPECT_TRUE(Near(PixelAt(*image, x, y), picture.colour))
                    << x << "," << y << " " << std::hex << PixelAt(*image, x, y);
            }
        }
    }
}

// A small file that declares a huge picture, or a chunk larger than the file, is refused from
// its headers, before anything is decoded; so are files too large to be a logo and paths that
// are no regular file (a FIFO would block the reader forever, /dev/zero would never end).
TEST(ImageLoader, RefusesOversizedPicturesAndOtherFilesBeforeDecoding) {
    testing::TemporaryFolder folder;
    // Each oversized case keeps the tiny pixel data of a 4 × 4 picture and lies only in its
    // header, so a refusal shows that the size was judged before any decoding.
    std::string gif = SolidGif(4, 4, {1, 2, 3});
    gif.replace(6, 4, "\xFF\xFF\xD0\x07", 4);  // 65535 x 2000
    std::string bmp = SolidBmp(4, 4, {1, 2, 3});
    bmp.replace(18, 8, "\x30\x75\0\0\x30\x75\0\0", 8);  // 30000 x 30000
    std::string tooManyBytes = SolidPng(4, 4);
    // 20 × 1024 × 1024 = 20971520 bytes is the limit named in the message, so one byte more is
    // enough to be refused.
    tooManyBytes.resize(20 * 1024 * 1024 + 1, '\0');
    std::string longChunk = SolidPng(4, 4);
    // The PNG signature and header chunk fill the first 33 bytes, so the inserted chunk comes
    // next, with a declared length far beyond what the file holds.
    longChunk.insert(33, std::string("\x70\0\0\x25tEXtdate", 12));  // right after the header
    const std::string fifo = folder.Path() + "logo.png";
    // mkfifo must succeed, or the FIFO case below would only be testing a missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.Write("huge.png", PngDeclaringSize(20000, 20000)),
         "A imagem PNG é grande demais (20000 x 20000 pixels)."},
        {folder.Write("huge.jpeg", JpegDeclaringSize(30000, 30000)),
         "Não foi possível ler a imagem JPEG: Image too large (30000 x 30000 pixels)"},
        {folder.Write("huge.gif", gif), "A imagem GIF é grande demais (65535 x 2000 pixels)."},
        {folder.Write("huge.bmp", bmp), "A imagem BMP é grande demais (30000 x 30000 pixels)."},
        {folder.Write("wide.png", PngDeclaringSize(40000, 2)),
         "A imagem PNG é grande demais (40000 x 2 pixels)."},
        {folder.Write("long.png", tooManyBytes), "Ele tem mais de 20971520 bytes."},
        {folder.Write("chunk.png", longChunk),
         "um bloco declara 1879048229 bytes, mais do que o arquivo contém."},
        {fifo, "O caminho é um FIFO, não um arquivo comum."},
        {"/dev/zero", "O caminho é um dispositivo, não um arquivo comum."},
    };
    // ADD_FAILURE is used rather than FAIL, so the loop goes on to the remaining paths after one
    // is wrongly accepted.
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.path);
        try {
            ImageLoader::FromFile(refused.path);
            ADD_FAILURE() << "read";
        } catch (const ReportError& error) {
            // Each message must hold both the reason and the path. The JPEG reason is the
            // decoder's own English text inside a Portuguese wrapper.
            EXPECT_NE(error.Message().find(refused.message), std::string::npos) << error.Message();
            EXPECT_NE(error.Message().find(refused.path), std::string::npos) << error.Message();
        }
    }
    // The byte limit applies to FromBytes as well as to files.
    EXPECT_THROW(ImageLoader::FromBytes(tooManyBytes), ReportError);
}

TEST(ImageLoader, RefusesWhatItCannotRead) {
    // Empty input, bare signatures and headers cut short must each throw a ReportError, rather
    // than crash or yield an empty picture.
    const std::string inputs[] = {
        "",
        "GIF89a",
        "BM",
        SolidBmp(4, 4, {1, 2, 3}).substr(0, 20),
        SolidGif(4, 4, {1, 2, 3}).substr(0, 10),
        std::string("\xff\xd8\xff\xe0 garbage after the marker", 30),
        std::string("\x89PNG\r\n\x1a\n", 8),
        SolidJpeg(8, 8, {1, 2, 3}).substr(0, 40),
    };
    for (const std::string& input : inputs) {
        // The size is printed instead of the input because the inputs hold binary bytes.
        EXPECT_THROW(ImageLoader::FromBytes(input), ReportError) << input.size() << " bytes";
    }
}

}  // namespace
}  // namespace trevolan::report
