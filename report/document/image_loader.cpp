#include "report/document/image_loader.h"

#include <cstring>

#include "foundation/images/jpeg_loader.h"
#include "foundation/images/picture_file.h"
#include "platform/exception.h"
#include "report/document/bitmap_surface.h"
#include "report/document/stb_image_handles.h"
#include "report/text/cairo_handles.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

constexpr double DefaultResolutionDpi = 96;

// Cairo's image surfaces end at this many pixels a side.
constexpr std::uint32_t LargestSurfaceSide = 32767;

enum class PictureFormat { Jpeg, Png, Bmp, Gif, Unknown };

std::uint32_t ReadBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint32_t ReadLittleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
           (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

// Told by the first bytes, whatever the file is called. A bitmap is known by its signature and
// the size of its information header, the test the bitmap decoder itself applies, so no other
// decoder is ever tried on it.
PictureFormat FormatOf(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        return PictureFormat::Jpeg;
    }
    if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) {
        return PictureFormat::Png;
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return PictureFormat::Gif;
    }
    if (bytes.size() >= 18 && bytes.starts_with("BM")) {
        switch (ReadLittleEndian32(data + 14)) {
            case 12:
            case 40:
            case 56:
            case 108:
            case 124:
                return PictureFormat::Bmp;
            default:
                break;
        }
    }
    return PictureFormat::Unknown;
}

// The size a header declares is checked before anything is decoded, so a small file that
// claims a huge picture cannot take the machine's memory.
void CheckDeclaredSize(const char* format, std::uint32_t width, std::uint32_t height) {
    if (std::uint64_t{width} * height > kMaxPicturePixels || width > LargestSurfaceSide ||
        height > LargestSurfaceSide) {
        throw ReportError(std::string("A imagem ") + format + " é grande demais (" +
                          std::to_string(width) + " x " + std::to_string(height) + " pixels).");
    }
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

// libpng allocates what a chunk declares (up to 2 GB) before it finds the file too short, so
// every chunk up to the end marker must fit in the bytes there are.
void CheckPngChunksFit(std::string_view bytes) {
    std::size_t offset = 8;
    while (offset + 8 <= bytes.size()) {
        const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        const std::uint32_t length = ReadBigEndian32(chunk);
        if (bytes.size() - offset - 8 < std::uint64_t{length} + 4) {
            throw ReportError("Não foi possível ler a imagem PNG: um bloco declara " +
                              std::to_string(length) + " bytes, mais do que o arquivo contém.");
        }
        if (bytes.substr(offset + 4, 4) == "IEND") {
            return;
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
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
    if (!DecodeJpeg(bytes, JpegDamage::Tolerate, kMaxPicturePixels, picture, reason)) {
        throw ReportError("Não foi possível ler a imagem JPEG: " + reason);
    }
    CairoSurfacePtr surface = SurfaceFromBitmap(picture.bitmap);
    CheckCairoStatus(cairo_surface_status(surface.get()), "Não foi possível ler a imagem JPEG");
    const double resolutionDpi =
        picture.resolutionDpi > 0 ? picture.resolutionDpi : DefaultResolutionDpi;
    return std::make_shared<const DecodedImage>(
        surface.release(), resolutionDpi, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::shared_ptr<const DecodedImage> LoadPng(std::string_view bytes) {
    // The header chunk comes first: width and height, big-endian, right after its type.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") {
        throw ReportError("Não foi possível ler a imagem PNG: falta o cabeçalho.");
    }
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    CheckDeclaredSize("PNG", ReadBigEndian32(header + 16), ReadBigEndian32(header + 20));
    CheckPngChunksFit(bytes);
    PngReader reader{bytes};
    CairoSurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader));
    CheckCairoStatus(cairo_surface_status(surface.get()), "Não foi possível ler a imagem PNG");
    return std::make_shared<const DecodedImage>(surface.release(), PngResolutionDpi(bytes),
                                                std::vector<std::uint8_t>());
}

// Bitmaps and GIF pictures (the first frame of an animation) through stb_image.
std::shared_ptr<const DecodedImage> LoadThroughStb(std::string_view bytes, const char* format) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // Fits: the bytes are bounded far below INT_MAX.
    const int length = static_cast<int>(bytes.size());
    const auto failure = [format]() {
        const char* reason = stbi_failure_reason();
        return ReportError(std::string("Não foi possível ler a imagem ") + format + ": " +
                           (reason != nullptr ? reason : "erro desconhecido"));
    };
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        throw failure();
    }
    CheckDeclaredSize(format, static_cast<std::uint32_t>(width),
                      static_cast<std::uint32_t>(height));
    StbPixelsPtr pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (pixels == nullptr) {
        throw failure();
    }
    CairoSurfacePtr surface = SurfaceFromRgba(pixels.get(), width, height);
    CheckCairoStatus(cairo_surface_status(surface.get()),
                     std::string("Não foi possível ler a imagem ") + format);
    return std::make_shared<const DecodedImage>(surface.release(), DefaultResolutionDpi,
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
    std::string bytes;
    try {
        bytes = ReadPictureFile(path);
    } catch (const Exception& error) {
        throw ReportError(error.Message());
    }
    try {
        return FromBytes(bytes);
    } catch (const ReportError& error) {
        throw ReportError(error.Message() + " (" + path + ")");
    }
}

std::shared_ptr<const DecodedImage> ImageLoader::FromBytes(std::string_view bytes) {
    if (bytes.size() > kMaxPictureFileBytes) {
        throw ReportError("A imagem tem mais de " +
                          std::to_string(kMaxPictureFileBytes / (1024 * 1024)) + " MB.");
    }
    switch (FormatOf(bytes)) {
        case PictureFormat::Jpeg:
            return LoadJpeg(bytes);
        case PictureFormat::Png:
            return LoadPng(bytes);
        case PictureFormat::Bmp:
            return LoadThroughStb(bytes, "BMP");
        case PictureFormat::Gif:
            return LoadThroughStb(bytes, "GIF");
        case PictureFormat::Unknown:
            break;
    }
    throw ReportError("A imagem não está no formato JPEG, PNG, BMP ou GIF.");
}

}  // namespace trevolan::report
