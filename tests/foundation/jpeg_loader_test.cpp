/*
 * Checks that LoadJpegToBitmap turns RGB, grayscale and Adobe CMYK JPEGs into opaque ARGB bitmaps,
 * and that bad files give false. Each test encodes a solid-colour picture in memory with libjpeg,
 * writes it into a TemporaryFolder, loads it back and compares every pixel within a small
 * tolerance. The failure test corrupts one valid encoding in several ways and reuses a single
 * ImageBuffer, so a partial write by any failing call would show up.
 */
#include "foundation/jpeg_loader.h"

#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/test_support.h"

namespace trevolan {
namespace {

using testing::TemporaryFolder;

// A solid picture of one sample per component, encoded at full quality so that decoding gives
// the samples back within a few steps.
std::string EncodeSolidJpeg(int width, int height, J_COLOR_SPACE space, int components,
                            std::vector<JSAMPLE> sample) {
    // jpeg_std_error must be installed before jpeg_create_compress; its default handler prints the
    // error and exits rather than throwing.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer, jpeg_mem_dest lets libjpeg allocate and grow the output itself. Buffer
    // and size are complete only after jpeg_finish_compress, and the buffer is released with
    // std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set first. Quality 100
    // keeps quantization at its finest so that samples return within the tolerance of 3.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    // One row holds width copies of the sample, so sample must have exactly components entries.
    // The same row is written for every scanline because the picture is one colour.
    for (int x = 0; x < width; ++x) row.insert(row.end(), sample.begin(), sample.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Pixels are read as 0xAARRGGBB: alpha must be 0xFF and each channel within 3 of the expected
// value. The size check comes first, so a buffer of the wrong length stops the helper before the
// loop reads it.
void ExpectEveryPixelNear(const ImageBuffer& image, unsigned red, unsigned green, unsigned blue) {
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width * image.height));
    for (std::uint32_t pixel : image.pixels) {
        ASSERT_EQ(pixel >> 24, 0xFFu);
        ASSERT_NEAR((pixel >> 16) & 0xFF, red, 3);
        ASSERT_NEAR((pixel >> 8) & 0xFF, green, 3);
        ASSERT_NEAR(pixel & 0xFF, blue, 3);
    }
}

class JpegLoaderTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    ImageBuffer image_;
};

TEST_F(JpegLoaderTest, DecodesColourPicturesIntoOpaqueArgb) {
    const std::string path =
        folder_.Write("logo.jpg", EncodeSolidJpeg(17, 9, JCS_RGB, 3, {200, 40, 90}));
    ASSERT_TRUE(LoadJpegToBitmap(path, image_));
    EXPECT_EQ(image_.width, 17);
    EXPECT_EQ(image_.height, 9);
    ExpectEveryPixelNear(image_, 200, 40, 90);
}

TEST_F(JpegLoaderTest, ConvertsGrayscalePictures) {
    const std::string path =
        folder_.Write("cinza.jpg", EncodeSolidJpeg(8, 8, JCS_GRAYSCALE, 1, {128}));
    ASSERT_TRUE(LoadJpegToBitmap(path, image_));
    ExpectEveryPixelNear(image_, 128, 128, 128);
}

TEST_F(JpegLoaderTest, ConvertsAdobeCmykPictures) {
    // libjpeg marks CMYK files as Adobe's, whose samples are stored inverted (255 is no ink):
    // no cyan, full magenta, half yellow, no black.
    const std::string path =
        folder_.Write("cmyk.jpg", EncodeSolidJpeg(8, 8, JCS_CMYK, 4, {255, 0, 128, 255}));
    ASSERT_TRUE(LoadJpegToBitmap(path, image_));
    ExpectEveryPixelNear(image_, 255, 0, 128);
}

TEST_F(JpegLoaderTest, BadFilesGiveFalseAndLeaveTheBitmapAlone) {
    const std::string valid = EncodeSolidJpeg(64, 64, JCS_RGB, 3, {10, 20, 30});
    std::string huge = valid;
    // The frame header (SOF0) claims 65500 x 65500 pixels for the same few bytes of data.
    const std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Offset 5 skips the two-byte marker, the two-byte segment length and the one-byte precision,
    // so the four bytes replaced are the height followed by the width.
    huge.replace(frame + 5, 4, "\xFF\xDC\xFF\xDC");
    const std::string paths[] = {
        folder_.Write("truncated.jpg", valid.substr(0, valid.size() / 2)),
        folder_.Write("no-end.jpg", valid.substr(0, valid.size() - 2)),
        folder_.Write("text.jpg", "<NFe>not a picture</NFe>"),
        folder_.Write("empty.jpg", ""),
        folder_.Write("huge.jpg", huge),
        folder_.Path() + "missing.jpg",
        folder_.Path(),
    };
    // A sentinel width: after every failing load it must still be 3 and pixels must still be
    // empty, so a failed load leaves the caller's bitmap as it was.
    image_.width = 3;
    for (const std::string& path : paths) {
        EXPECT_FALSE(LoadJpegToBitmap(path, image_)) << path;
        EXPECT_EQ(image_.width, 3) << path;
        EXPECT_TRUE(image_.pixels.empty()) << path;
    }
}

}  // namespace
}  // namespace trevolan
