/*
 * Turns a decoded picture into the dictionary entries and stream bytes of a PDF image XObject.
 * Encode first tries to pass a JPEG through: ReadJpegInfo scans its markers for a frame header,
 * and PassJpeg writes only the size and colour space, so the loaded bytes become the stream. Other
 * pictures, and JPEGs whose header is refused, go to EncodePixels, which splits cairo's
 * premultiplied pixels into RGB and alpha planes and deflates both. A shared, mutex-guarded
 * EncodedImageCache keeps recent pixel encodings, keyed by weak pointers to the pictures;
 * pass-through JPEGs are not cached, since they cost only a header scan.
 */
#include "report/output/pdf_writer_image.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "report/output/pdf_writer_deflate.h"
#include "report/output/pdf_writer_syntax.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// At most this many encodings are kept; when Add finds the list full after pruning, the oldest
// entry goes.
constexpr std::size_t CachedImages = 8;

// Values from the frame header: sample columns and rows (both big-endian 16-bit) and the number of
// components.
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    // Adobe's marker: four-component pictures from Adobe software store inverted CMYK.
    bool adobe = false;
};

// The frame header of a JPEG that PDF readers decode (8-bit Huffman: baseline, extended or
// progressive), or nothing for anything else.
std::optional<JpegInfo> ReadJpegInfo(const std::vector<std::uint8_t>& bytes) {
    // A JPEG opens with the SOI marker FF D8; fewer than four bytes cannot hold a marker and its
    // length.
    if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) {
        return std::nullopt;
    }
    JpegInfo info;
    std::size_t position = 2;
    while (position + 4 <= bytes.size()) {
        if (bytes[position] != 0xff) {
            return std::nullopt;
        }
        std::uint8_t marker = bytes[position + 1];
        // Fill bytes: a run of FF before a marker code is skipped one byte at a time.
        if (marker == 0xff) {
            ++position;
            continue;
        }
        // TEM and RST0 to RST7 have no length field, so only their two marker bytes are stepped
        // over.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            position += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker, so the segment ends
        // at position + 2 + length; for example, FF E0 00 10 at position 2 puts the next marker at
        // 20.
        std::size_t length =
            static_cast<std::size_t>(bytes[position + 2] << 8 | bytes[position + 3]);
        std::size_t segment = position + 4;
        if (length < 2 || position + 2 + length > bytes.size()) {
            return std::nullopt;
        }
        // APP14 whose data starts with "Adobe"; a length of at least 7 keeps those five bytes
        // inside the segment.
        if (marker == 0xee && length >= 7 && std::memcmp(&bytes[segment], "Adobe", 5) == 0) {
            info.adobe = true;
        }
        // SOF0, SOF1 and SOF2, whose data holds precision, height, width and component count; a
        // length under 8 leaves no room for these six bytes.
        if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) {
            if (length < 8 || bytes[segment] != 8) {
                return std::nullopt;
            }
            info.height = bytes[segment + 1] << 8 | bytes[segment + 2];
            info.width = bytes[segment + 3] << 8 | bytes[segment + 4];
            info.components = bytes[segment + 5];
            bool known = info.components == 1 || info.components == 3 || info.components == 4;
            return known && info.width > 0 && info.height > 0 ? std::optional(info) : std::nullopt;
        }
        // The other SOF codes (lossless, hierarchical or arithmetic-coded) are refused, while C4,
        // C8 and CC are not frames and are skipped. Reaching scan data (DA) before any frame
        // header also ends the search.
        if ((marker >= 0xc3 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
             marker != 0xcc) ||
            marker == 0xda) {
            return std::nullopt;
        }
        position += 2 + length;
    }
    // The bytes ran out before a frame header.
    return std::nullopt;
}

void AppendSize(std::string& entries, int width, int height) {
    entries += "/Width ";
    AppendPdfInteger(entries, width);
    entries += " /Height ";
    AppendPdfInteger(entries, height);
}

// Samples stay empty, which marks that the picture's own JPEG bytes are written as the stream.
std::shared_ptr<const PdfImage> PassJpeg(const JpegInfo& info) {
    auto image = std::make_shared<PdfImage>();
    AppendSize(image->entries, info.width, info.height);
    switch (info.components) {
        case 1:
            image->entries += " /ColorSpace /DeviceGray";
            break;
        case 3:
            image->entries += " /ColorSpace /DeviceRGB";
            break;
        // Only 4 reaches here, because ReadJpegInfo accepts 1, 3 or 4 components.
        default:
            image->entries += " /ColorSpace /DeviceCMYK";
            if (info.adobe) {
                // Mapping each channel from 1 to 0 inverts it, undoing Adobe's stored inversion.
                image->entries += " /Decode [1 0 1 0 1 0 1 0]";
            }
            break;
    }
    image->entries += " /BitsPerComponent 8 /Interpolate true /Filter /DCTDecode";
    return image;
}

// Colour samples without premultiplied alpha, and the alpha as a mask unless every pixel is
// opaque.
std::shared_ptr<const PdfImage> EncodePixels(const DecodedImage& decoded) {
    cairo_surface_t* surface = decoded.Surface();
    cairo_format_t format = cairo_image_surface_get_format(surface);
    // Each pixel of these formats is a native-endian 32-bit word, with alpha in the top byte
    // (ignored for RGB24) and red, green and blue below it.
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
        throw ReportError("A picture's pixel format cannot be written to the PDF.");
    }
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr) {
        throw ReportError("A picture cannot be read for the PDF.");
    }
    bool hasAlpha = format == CAIRO_FORMAT_ARGB32;
    std::string colours(static_cast<std::size_t>(width) * height * 3, '\0');
    std::string alphas(hasAlpha ? static_cast<std::size_t>(width) * height : 0, '\0');
    bool opaque = true;
    std::size_t colourIndex = 0;
    std::size_t alphaIndex = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + x * 4, 4);
            unsigned alpha = hasAlpha ? pixel >> 24 : 255;
            unsigned channels[3] = {pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff};
            for (unsigned channel : channels) {
                if (alpha != 255) {
                    // Cairo stores colour multiplied by alpha; dividing with rounding recovers it.
                    // For example, 64 at alpha 128 gives (64 × 255 + 64) / 128 = 128. Fully
                    // transparent pixels become black.
                    channel = alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha;
                }
                colours[colourIndex++] = static_cast<char>(channel);
            }
            if (hasAlpha) {
                alphas[alphaIndex++] = static_cast<char>(alpha);
                opaque = opaque && alpha == 255;
            }
        }
    }
    auto image = std::make_shared<PdfImage>();
    AppendSize(image->entries, width, height);
    image->entries +=
        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true /Filter /FlateDecode";
    AppendDeflated(image->samples, colours);
    // RGB24 pictures never get a mask, and neither does an ARGB32 picture whose every alpha is
    // 255.
    if (!opaque) {
        AppendSize(image->maskEntries, width, height);
        image->maskEntries +=
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true /Filter /FlateDecode";
        AppendDeflated(image->maskSamples, alphas);
    }
    return image;
}

class EncodedImageCache {
public:
    std::shared_ptr<const PdfImage> Find(const std::shared_ptr<const DecodedImage>& image) {
        std::lock_guard lock(mutex_);
        // A linear scan over at most eight entries.
        for (const Entry& entry : entries_) {
            // Owner comparison: a picture made later at the same address is another picture.
            if (!entry.image.owner_before(image) && !image.owner_before(entry.image) &&
                !entry.image.expired()) {
                return entry.encoded;
            }
        }
        return nullptr;
    }

    void Add(const std::shared_ptr<const DecodedImage>& image,
             std::shared_ptr<const PdfImage> encoded) {
        std::lock_guard lock(mutex_);
        // Pictures that are gone are dropped first, so only live pictures count toward the limit.
        std::erase_if(entries_, [](const Entry& entry) { return entry.image.expired(); });
        if (entries_.size() >= CachedImages) {
            // Entries are appended at the back, so the front one is the oldest.
            entries_.erase(entries_.begin());
        }
        entries_.push_back({image, std::move(encoded)});
    }

private:
    // The weak pointer lets the picture be freed while it is cached; its encoding then lingers
    // until the next Add prunes it.
    struct Entry {
        std::weak_ptr<const DecodedImage> image;
        std::shared_ptr<const PdfImage> encoded;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace

std::shared_ptr<const PdfImage> PdfImageEncoder::Encode(
    const std::shared_ptr<const DecodedImage>& image) {
    // A JPEG whose header is refused falls through to encoding its decoded pixels.
    if (image->IsJpeg()) {
        if (std::optional<JpegInfo> info = ReadJpegInfo(image->JpegBytes())) {
            return PassJpeg(*info);
        }
    }
    // A function-local static is built on first use and shared by every thread, hence the cache's
    // mutex.
    static EncodedImageCache cache;
    if (std::shared_ptr<const PdfImage> cached = cache.Find(image)) {
        return cached;
    }
    std::shared_ptr<const PdfImage> encoded = EncodePixels(*image);
    cache.Add(image, encoded);
    return encoded;
}

}  // namespace trevolan::report
