#include "report/document/image_loader.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "report/text/report_error.h"

namespace trevolan::report {
namespace {

using trevolan::testing::SolidJpeg;
using trevolan::testing::SolidPng;

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

// Puts a pHYs chunk (pixels per metre) right after the header chunk.
std::string WithPhysicalSize(std::string png, std::uint32_t pixelsPerMetre) {
    std::string chunk = "pHYs";
    AppendBigEndian(chunk, pixelsPerMetre);
    AppendBigEndian(chunk, pixelsPerMetre);
    chunk += '\x01';
    std::string whole;
    AppendBigEndian(whole, 9);
    whole += chunk;
    AppendBigEndian(whole, Crc32(chunk));
    png.insert(8 + 25, whole);
    return png;
}

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t PixelAt(const DecodedImage& image, int x, int y) {
    cairo_surface_t* surface = image.Surface();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    return pixel & 0xffffff;
}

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
    for (const JpegCase& example : cases) {
        std::string bytes = SolidJpeg(17, 9, example.pixel);
        auto image = ImageLoader::FromBytes(bytes);
        EXPECT_EQ(image->WidthPixels(), 17) << example.name;
        EXPECT_EQ(image->HeightPixels(), 9) << example.name;
        EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_RGB24);
        std::uint32_t pixel = PixelAt(*image, 8, 4);
        EXPECT_TRUE(Near(pixel, example.expected)) << example.name << " " << std::hex << pixel;
    }
}

// A cut-off file shows the rows it holds rather than nothing.
TEST(ImageLoader, ShowsWhatADamagedJpegHolds) {
    std::string bytes = SolidJpeg(64, 64, {200, 30, 40});
    // Cut halfway through the picture data, which starts after the start-of-scan marker.
    std::size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    auto image = ImageLoader::FromBytes(bytes.substr(0, scan + (bytes.size() - scan) / 2));
    EXPECT_EQ(image->WidthPixels(), 64);
    EXPECT_EQ(image->HeightPixels(), 64);
    EXPECT_TRUE(Near(PixelAt(*image, 1, 1), 0xc81e28)) << std::hex << PixelAt(*image, 1, 1);
}

TEST(ImageLoader, KeepsTheJpegBytesForThePdf) {
    std::string bytes = SolidJpeg(8, 8, {1, 2, 3}, 300);
    auto image = ImageLoader::FromBytes(bytes);
    ASSERT_TRUE(image->IsJpeg());
    EXPECT_EQ(std::string(image->JpegBytes().begin(), image->JpegBytes().end()), bytes);
    EXPECT_DOUBLE_EQ(image->ResolutionDpi(), 300);
    EXPECT_DOUBLE_EQ(image->NaturalWidthPoints(), 8 * 72.0 / 300);
}

TEST(ImageLoader, ReadsPngWithTransparencyAndResolution) {
    std::string bytes = SolidPng(5, 3, {0, 0, 1, 0.5});
    auto image = ImageLoader::FromBytes(bytes);
    EXPECT_FALSE(image->IsJpeg());
    EXPECT_EQ(image->WidthPixels(), 5);
    EXPECT_EQ(image->HeightPixels(), 3);
    EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_ARGB32);
    EXPECT_DOUBLE_EQ(image->ResolutionDpi(), 96);
    const unsigned char* attached = nullptr;
    unsigned long attachedLength = 0;
    cairo_surface_get_mime_data(image->Surface(), CAIRO_MIME_TYPE_JPEG, &attached, &attachedLength);
    EXPECT_EQ(attached, nullptr);

    auto declared = ImageLoader::FromBytes(WithPhysicalSize(bytes, 11811));  // 300 dpi
    EXPECT_NEAR(declared->ResolutionDpi(), 300, 0.01);
}

TEST(ImageLoader, ReadsFilesAndNamesThePathOnFailure) {
    testing::TemporaryFolder folder;
    std::string path = folder.Write("logo.jpg", SolidJpeg(4, 2, {9, 9, 9}));
    EXPECT_EQ(ImageLoader::FromFile(path)->WidthPixels(), 4);

    const std::string missing = folder.Path() + "missing.png";
    try {
        ImageLoader::FromFile(missing);
        FAIL() << "a missing file was read";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(missing), std::string::npos) << error.Message();
    }
    std::string broken = folder.Write("broken.png", "\x89PNG\r\n\x1a\n not really");
    try {
        ImageLoader::FromFile(broken);
        FAIL() << "a broken file was read";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(broken), std::string::npos) << error.Message();
    }
}

TEST(ImageLoader, RefusesWhatItCannotRead) {
    const std::string inputs[] = {
        "",
        "GIF89a",
        std::string("\xff\xd8\xff\xe0 garbage after the marker", 30),
        std::string("\x89PNG\r\n\x1a\n", 8),
        SolidJpeg(8, 8, {1, 2, 3}).substr(0, 40),
    };
    for (const std::string& input : inputs) {
        EXPECT_THROW(ImageLoader::FromBytes(input), ReportError) << input.size() << " bytes";
    }
}

}  // namespace
}  // namespace trevolan::report
