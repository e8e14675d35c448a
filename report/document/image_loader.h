#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace trevolan::report {

// A decoded picture, shared by the documents that show it. The surface is a cairo image surface
// (RGB24, or ARGB32 for a picture with transparency); a picture read from a JPEG keeps its original
// bytes, so the PDF holds the JPEG itself instead of re-encoding it.
class DecodedImage {
public:
    DecodedImage(cairo_surface_t* surface, double resolutionDpi,
                 std::vector<std::uint8_t> jpegBytes);
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    int WidthPixels() const;
    int HeightPixels() const;
    // The resolution the file declares (96 when it declares none); gives the natural size.
    double ResolutionDpi() const { return resolutionDpi_; }
    double NaturalWidthPoints() const { return WidthPixels() * 72.0 / resolutionDpi_; }
    double NaturalHeightPoints() const { return HeightPixels() * 72.0 / resolutionDpi_; }
    bool IsJpeg() const { return !jpegBytes_.empty(); }
    // The original JPEG file bytes (empty for other pictures).
    const std::vector<std::uint8_t>& JpegBytes() const { return jpegBytes_; }
    // Owned by this object; painting from it does not change it.
    cairo_surface_t* Surface() const { return surface_; }

private:
    cairo_surface_t* surface_;
    double resolutionDpi_;
    std::vector<std::uint8_t> jpegBytes_;
};

// Reads JPEG (libjpeg-turbo; grayscale and CMYK become RGB), PNG (cairo), BMP and GIF (stb_image)
// pictures, told apart by their first bytes whatever the file is called. Every picture is
// bounded before it is decoded (picture_file.h): a regular file of at most 20 MB whose header
// declares at most 2^26 pixels. Failures raise ReportError; a file failure names the path.
class ImageLoader {
public:
    static std::shared_ptr<const DecodedImage> FromFile(const std::string& path);
    // Bytes of a picture file, for instance a picture embedded in a template.
    static std::shared_ptr<const DecodedImage> FromBytes(std::string_view bytes);
};

}  // namespace trevolan::report
