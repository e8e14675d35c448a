#include "report/document/image_loader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/jpeg_loader.h"
#include "report/document/bitmap_surface.h"
#include "report/text/cairo_handles.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

constexpr double DefaultResolutionDpi = 96;

// Cairo's image surfaces end at 32767 pixels a side; a JPEG header that claims more pixels than
// the largest of them holds is refused before any memory is taken for it.
constexpr std::uint64_t LargestSurfacePixels = std::uint64_t{32767} * 32767;

std::uint32_t ReadBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The resolution a PNG declares in its pHYs chunk (pixels per metre), if it declares one.
double PngResolutionDpi(std::string_view bytes) {
    std::size_t offset = 8;
    while (offset + 12 <= bytes.size()) {
        auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        std::uint32_t length = ReadBigEndian32(chunk);
        std::string_view type(bytes.data() + offset + 4, 4);
        if (type == "IDAT" || type == "IEND") {
            break;
        }
        if (type == "pHYs" && length >= 9 && offset + 8 + length <= bytes.size() &&
            chunk[16] == 1) {
            std::uint32_t pixelsPerMetre = ReadBigEndian32(chunk + 8);
            if (pixelsPerMetre > 0) {
                return pixelsPerMetre * 0.0254;
            }
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
    return DefaultResolutionDpi;
}

struct PngReader {
    std::string_view bytes;
    std::size_t offset = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->bytes.size() - reader->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// A damaged picture shows what it holds, with grey where data is missing.
std::shared_ptr<const DecodedImage> LoadJpeg(std::string_view bytes) {
    JpegPicture picture;
    std::string reason;
    if (!DecodeJpeg(bytes, JpegDamage::Tolerate, LargestSurfacePixels, picture, reason)) {
        throw ReportError("The JPEG picture cannot be read: " + reason);
    }
    CairoSurfacePtr surface = SurfaceFromBitmap(picture.bitmap);
    CheckCairoStatus(cairo_surface_status(surface.get()), "The JPEG picture cannot be read");
    const double resolutionDpi =
        picture.resolutionDpi > 0 ? picture.resolutionDpi : DefaultResolutionDpi;
    return std::make_shared<const DecodedImage>(
        surface.release(), resolutionDpi, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::shared_ptr<const DecodedImage> LoadPng(std::string_view bytes) {
    PngReader reader{bytes};
    CairoSurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader));
    CheckCairoStatus(cairo_surface_status(surface.get()), "The PNG picture cannot be read");
    return std::make_shared<const DecodedImage>(surface.release(), PngResolutionDpi(bytes),
                                                std::vector<std::uint8_t>());
}

}  // namespace

DecodedImage::DecodedImage(cairo_surface_t* surface, double resolutionDpi,
                           std::vector<std::uint8_t> jpegBytes)
    : surface_(surface), resolutionDpi_(resolutionDpi), jpegBytes_(std::move(jpegBytes)) {}

DecodedImage::~DecodedImage() { cairo_surface_destroy(surface_); }

int DecodedImage::WidthPixels() const { return cairo_image_surface_get_width(surface_); }

int DecodedImage::HeightPixels() const { return cairo_image_surface_get_height(surface_); }

std::shared_ptr<const DecodedImage> ImageLoader::FromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ReportError("The picture file " + path +
                          " cannot be opened: " + std::strerror(errno));
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw ReportError("The picture file " + path + " cannot be read.");
    }
    try {
        return FromBytes(bytes);
    } catch (const ReportError& error) {
        throw ReportError(error.Message() + " (" + path + ")");
    }
}

std::shared_ptr<const DecodedImage> ImageLoader::FromBytes(std::string_view bytes) {
    static constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
        static_cast<unsigned char>(bytes[1]) == 0xd8 &&
        static_cast<unsigned char>(bytes[2]) == 0xff) {
        return LoadJpeg(bytes);
    }
    if (bytes.substr(0, pngSignature.size()) == pngSignature) {
        return LoadPng(bytes);
    }
    throw ReportError("The picture is neither JPEG nor PNG.");
}

}  // namespace trevolan::report
