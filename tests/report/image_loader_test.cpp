/*
 * Tests the image loader on JPEG and PNG bytes that are built in memory: libjpeg writes
 * flat-colour JPEGs and cairo writes a half-transparent PNG, which can be given a pHYs chunk to
 * declare its resolution. Decoded images are checked by pixel size, cairo surface format, colour
 * within a small tolerance, resolution and the JPEG bytes kept for the PDF. Truncated, foreign or
 * missing input must throw ReportError, and errors from files must name the path.
 */
#include "report/image_loader.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "report/report_error.h"

namespace trevolan::report {
namespace {

// A JPEG of one flat colour: components per pixel follow the colour space (1 grey, 3 RGB, 4 CMYK).
std::string FlatJpeg(J_COLOR_SPACE space, std::vector<unsigned char> pixel, int width, int height,
                     int dotsPerInch = 0) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // Installs libjpeg's standard error manager, which the compressor requires.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and sets its size when compression finishes; the
    // buffer is released with free at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // The number of components per pixel comes from the length of the sample pixel.
    info.input_components = static_cast<int>(pixel.size());
    info.in_color_space = space;
    // jpeg_set_defaults depends on in_color_space, so the colour space is set before it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (dotsPerInch > 0) {
        // Density unit 1 means dots per inch in the JFIF header; when dotsPerInch is 0, the
        // defaults stay in place.
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(dotsPerInch);
        info.Y_density = static_cast<UINT16>(dotsPerInch);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    for (int column = 0; column < width; ++column) {
        // Every scanline is the same, so one row of the sample pixel repeated across the width
        // serves for all of them.
        row.insert(row.end(), pixel.begin(), pixel.end());
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rowPointer = row.data();
        // Writes one row per call until next_scanline reaches the image height.
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Write callback for cairo's PNG stream, which appends each chunk to the std::string passed as the
// closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string HalfTransparentPng(int width, int height) {
    // An ARGB32 surface, so that the PNG keeps its alpha channel.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    // Pure blue at alpha 0.5 over the whole surface.
    cairo_set_source_rgba(cairo, 0, 0, 1, 0.5);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

std::uint32_t Crc32(std::string_view bytes) {
    // Computed bit by bit with the reflected polynomial and with the register inverted at the
    // start and at the end, as PNG chunk CRCs are.
    std::uint32_t crc = 0xffffffffu;
    for (char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only then.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its lengths and values most significant byte first.
void AppendBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

// Puts a pHYs chunk (pixels per metre) right after the header chunk.
std::string WithPhysicalSize(std::string png, std::uint32_t pixelsPerMetre) {
    std::string chunk = "pHYs";
    // The horizontal and vertical densities are equal; the unit byte 1 that follows means metres.
    AppendBigEndian(chunk, pixelsPerMetre);
    AppendBigEndian(chunk, pixelsPerMetre);
    chunk += '\x01';
    std::string whole;
    // The chunk length counts only the 9 data bytes: two 4-byte densities and the unit byte.
    AppendBigEndian(whole, 9);
    whole += chunk;
    // The CRC covers the chunk type and its data, but not the length.
    AppendBigEndian(whole, Crc32(chunk));
    // The 8-byte signature is followed by the header chunk: 4 length bytes, 4 type bytes, 13 data
    // bytes and a 4-byte CRC, which makes 25 bytes.
    png.insert(8 + 25, whole);
    return png;
}

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t PixelAt(const DecodedImage& image, int x, int y) {
    cairo_surface_t* surface = image.Surface();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    // Reads one 4-byte pixel, which assumes a 32-bit cairo format; the native-endian value is
    // 0xAARRGGBB.
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    // Masking drops the alpha byte; RGB24 leaves that byte undefined anyway.
    return pixel & 0xffffff;
}

bool Near(std::uint32_t pixel, std::uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        int difference = static_cast<int>((pixel >> shift) & 0xff) -
                         static_cast<int>((expected >> shift) & 0xff);
        // JPEG is lossy, so each channel may differ by up to 6.
        if (std::abs(difference) > 6) {
            return false;
        }
    }
    return true;
}

TEST(ImageLoader, DecodesJpegColourSpacesToRgb) {
    struct JpegCase {
        const char* name;
        J_COLOR_SPACE space;
        std::vector<unsigned char> pixel;
        std::uint32_t expected;
    };
    // Adobe's CMYK is stored inverted (255 is no ink), which is what libjpeg writes for CMYK.
    const JpegCase cases[] = {
        {"rgb", JCS_RGB, {200, 30, 40}, 0xc81e28},
        {"grey", JCS_GRAYSCALE, {128}, 0x808080},
        {"cmyk", JCS_CMYK, {255, 0, 0, 255}, 0xff0000},
        {"cmyk with black", JCS_CMYK, {255, 255, 0, 128}, 0x808000},
    };
    for (const JpegCase& example : cases) {
        std::string bytes = FlatJpeg(example.space, example.pixel, 17, 9);
        auto image = ImageLoader::FromBytes(bytes);
        EXPECT_EQ(image->WidthPixels(), 17) << example.name;
        EXPECT_EQ(image->HeightPixels(), 9) << example.name;
        // Every colour space decodes to RGB24, as a JPEG has no transparency.
        EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_RGB24);
        // The centre pixel of the 17 by 9 image, away from the edges.
        std::uint32_t pixel = PixelAt(*image, 8, 4);
        EXPECT_TRUE(Near(pixel, example.expected)) << example.name << " " << std::hex << pixel;
    }
}

TEST(ImageLoader, KeepsTheJpegBytesForThePdf) {
    std::string bytes = FlatJpeg(JCS_RGB, {1, 2, 3}, 8, 8, 300);
    auto image = ImageLoader::FromBytes(bytes);
    ASSERT_TRUE(image->IsJpeg());
    EXPECT_EQ(std::string(image->JpegBytes().begin(), image->JpegBytes().end()), bytes);
    const unsigned char* attached = nullptr;
    unsigned long attachedLength = 0;
    // The original bytes must also be attached to the surface as JPEG MIME data.
    cairo_surface_get_mime_data(image->Surface(), CAIRO_MIME_TYPE_JPEG, &attached, &attachedLength);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(attached), attachedLength), bytes);
    EXPECT_DOUBLE_EQ(image->ResolutionDpi(), 300);
    // 8 pixels at 300 dpi are 8 × 72 / 300 = 1.92 points.
    EXPECT_DOUBLE_EQ(image->NaturalWidthPoints(), 8 * 72.0 / 300);
}

TEST(ImageLoader, ReadsPngWithTransparencyAndResolution) {
    std::string bytes = HalfTransparentPng(5, 3);
    auto image = ImageLoader::FromBytes(bytes);
    EXPECT_FALSE(image->IsJpeg());
    EXPECT_EQ(image->WidthPixels(), 5);
    EXPECT_EQ(image->HeightPixels(), 3);
    EXPECT_EQ(cairo_image_surface_get_format(image->Surface()), CAIRO_FORMAT_ARGB32);
    // A PNG without a pHYs chunk is read as 96 dpi.
    EXPECT_DOUBLE_EQ(image->ResolutionDpi(), 96);
    const unsigned char* attached = nullptr;
    unsigned long attachedLength = 0;
    cairo_surface_get_mime_data(image->Surface(), CAIRO_MIME_TYPE_JPEG, &attached, &attachedLength);
    // No JPEG MIME data is attached to a decoded PNG.
    EXPECT_EQ(attached, nullptr);

    auto declared = ImageLoader::FromBytes(WithPhysicalSize(bytes, 11811));  // 300 dpi
    // 11811 pixels per metre times 0.0254 metres per inch gives about 299.9994 dpi, within the
    // 0.01 allowed.
    EXPECT_NEAR(declared->ResolutionDpi(), 300, 0.01);
}

TEST(ImageLoader, ReadsFilesAndNamesThePathOnFailure) {
    testing::TemporaryFolder folder;
    std::string path = folder.Write("logo.jpg", FlatJpeg(JCS_RGB, {9, 9, 9}, 4, 2));
    EXPECT_EQ(ImageLoader::FromFile(path)->WidthPixels(), 4);

    const std::string missing = folder.Path() + "missing.png";
    try {
        ImageLoader::FromFile(missing);
        FAIL() << "a missing file was read";
    } catch (const ReportError& error) {
        // The error message must contain the full path that failed.
        EXPECT_NE(error.Message().find(missing), std::string::npos) << error.Message();
    }
    // A valid PNG signature followed by junk must still fail, naming the file.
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
        FlatJpeg(JCS_RGB, {1, 2, 3}, 8, 8).substr(0, 40),
    };
    for (const std::string& input : inputs) {
        EXPECT_THROW(ImageLoader::FromBytes(input), ReportError) << input.size() << " bytes";
    }
}

}  // namespace
}  // namespace trevolan::report
