#include "foundation/images/jpeg_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"

namespace trevolan {
namespace {

using testing::SolidJpeg;
using testing::TemporaryFolder;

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
    const std::string path = folder_.Write("logo.jpg", SolidJpeg(17, 9, {200, 40, 90}));
    ASSERT_TRUE(LoadJpegToBitmap(path, image_));
    EXPECT_EQ(image_.width, 17);
    EXPECT_EQ(image_.height, 9);
    ExpectEveryPixelNear(image_, 200, 40, 90);
}

TEST_F(JpegLoaderTest, ConvertsGrayscalePictures) {
    const std::string path = folder_.Write("cinza.jpg", SolidJpeg(8, 8, {128}));
    ASSERT_TRUE(LoadJpegToBitmap(path, image_));
    ExpectEveryPixelNear(image_, 128, 128, 128);
}

TEST_F(JpegLoaderTest, ConvertsAdobeCmykPictures) {
    // libjpeg marks CMYK files as Adobe's, whose samples are stored inverted (255 is no ink):
    // no cyan, full magenta, half yellow, no black.
    const std::string path = folder_.Write("cmyk.jpg", SolidJpeg(8, 8, {255, 0, 128, 255}));
    ASSERT_TRUE(LoadJpegToBitmap(path, image_));
    ExpectEveryPixelNear(image_, 255, 0, 128);
}

TEST_F(JpegLoaderTest, BadFilesGiveFalseAndLeaveTheBitmapAlone) {
    const std::string valid = SolidJpeg(64, 64, {10, 20, 30});
    // Past a logo's bounds nothing is decoded: a file over 20 MB (here a whole picture padded),
    // a FIFO (which would block the reader forever) and /dev/zero (which never ends).
    const std::string fifo = folder_.Path() + "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string tooManyBytes = valid;
    tooManyBytes.resize(20 * 1024 * 1024 + 1, '\0');
    const std::string paths[] = {
        folder_.Write("truncated.jpg", valid.substr(0, valid.size() / 2)),
        folder_.Write("no-end.jpg", valid.substr(0, valid.size() - 2)),
        folder_.Write("text.jpg", "<NFe>not a picture</NFe>"),
        folder_.Write("empty.jpg", ""),
        folder_.Write("huge.jpg", testing::JpegDeclaringSize(65500, 65500)),
        folder_.Write("long.jpg", tooManyBytes),
        folder_.Path() + "missing.jpg",
        folder_.Path(),
        fifo,
        "/dev/zero",
    };
    image_.width = 3;
    for (const std::string& path : paths) {
        EXPECT_FALSE(LoadJpegToBitmap(path, image_)) << path;
        EXPECT_EQ(image_.width, 3) << path;
        EXPECT_TRUE(image_.pixels.empty()) << path;
    }
}

// The logo routine refuses a damaged picture; the report engine asks for what it holds, with grey
// where data is missing.
TEST(DecodeJpegTest, RefusesOrToleratesDamageAsAsked) {
    const std::string valid = SolidJpeg(64, 64, {10, 20, 30});
    // Cut halfway through the picture data, which starts after the start-of-scan marker.
    const std::size_t scan = valid.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const std::string truncated = valid.substr(0, scan + (valid.size() - scan) / 2);
    JpegPicture picture;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(truncated, JpegDamage::Refuse, 1 << 20, picture, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(picture.bitmap.pixels.empty());
    ASSERT_TRUE(DecodeJpeg(truncated, JpegDamage::Tolerate, 1 << 20, picture, error)) << error;
    EXPECT_EQ(picture.bitmap.width, 64);
    EXPECT_EQ(picture.bitmap.height, 64);
    EXPECT_NEAR((picture.bitmap.pixels.front() >> 16) & 0xFF, 10, 3);
}

TEST(DecodeJpegTest, GivesTheDeclaredResolutionAndRefusesTooManyPixels) {
    JpegPicture picture;
    std::string error;
    ASSERT_TRUE(
        DecodeJpeg(SolidJpeg(8, 8, {1, 2, 3}, 300), JpegDamage::Refuse, 64, picture, error));
    EXPECT_DOUBLE_EQ(picture.resolutionDpi, 300);
    ASSERT_TRUE(DecodeJpeg(SolidJpeg(8, 8, {1, 2, 3}), JpegDamage::Refuse, 64, picture, error));
    EXPECT_DOUBLE_EQ(picture.resolutionDpi, 0);

    EXPECT_FALSE(DecodeJpeg(SolidJpeg(9, 8, {1, 2, 3}), JpegDamage::Tolerate, 64, picture, error));
    EXPECT_NE(error.find("9 x 8"), std::string::npos) << error;
    EXPECT_EQ(picture.bitmap.width, 8);
}

}  // namespace
}  // namespace trevolan
