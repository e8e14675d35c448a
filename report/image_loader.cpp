/*
 * Decodes JPEG and PNG pictures, from a file or from memory, into cairo image surfaces held by
 * shared, immutable DecodedImage objects that also carry a resolution in dots per inch. FromBytes
 * chooses the decoder from the leading bytes. JPEGs go through libjpeg with setjmp and longjmp
 * error handling, and they keep their compressed bytes, which DecodedImage attaches to the surface
 * as JPEG MIME data. PNGs go through cairo's stream reader and take their resolution from the pHYs
 * chunk. Every failure is raised as a ReportError, and FromFile adds the path to the message.
 */
#include "report/image_loader.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "report/cairo_handles.h"
#include "report/report_error.h"

namespace trevolan::report {

namespace {

// Used when a picture declares no resolution, or declares one in a unit the loaders do not
// convert.
constexpr double DefaultResolutionDpi = 96;

// The error state of one decode: libjpeg's manager, the jump target that DecodeJpeg sets, and the
// message text. base must stay first so that the err pointer can be cast back to the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg must not return to its caller after an error; we jump back to DecodeJpeg.
[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    // Lands in DecodeJpeg's setjmp with the value 1; there the decompressor is destroyed and false
    // is returned.
    std::longjmp(manager->jump, 1);
}

// Warnings of damaged but readable files are not worth a message.
void OnJpegMessage(j_common_ptr) {}

// Plain data only: everything DecodeJpeg touches survives a longjmp.
struct JpegDecoding {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // Null until it is created. The caller releases it, including when decoding failed after it
    // was created.
    cairo_surface_t* surface;
    double resolutionDpi;
};

// Turns one row of CMYK samples into cairo's RGB24 pixels. Adobe writes CMYK inverted.
void CmykRowToRgb(const JSAMPLE* cmyk, std::uint32_t* pixels, JDIMENSION width, bool inverted) {
    // Each input pixel is four bytes, C, M, Y and K, so the cmyk pointer advances by 4 for every
    // column.
    for (JDIMENSION column = 0; column < width; ++column, cmyk += 4) {
        unsigned cyan = cmyk[0], magenta = cmyk[1], yellow = cmyk[2], black = cmyk[3];
        // Plain CMYK stores amounts of ink, so each value is flipped into the light that remains.
        // Adobe-inverted data already holds that.
        if (!inverted) {
            cyan = 255 - cyan;
            magenta = 255 - magenta;
            yellow = 255 - yellow;
            black = 255 - black;
        }
        // Each channel is its colour's remaining light scaled by black's. For example, cyan 255
        // with black 128 gives red 128.
        std::uint32_t red = cyan * black / 255;
        std::uint32_t green = magenta * black / 255;
        std::uint32_t blue = yellow * black / 255;
        // The top byte is set to full, and cairo's RGB24 ignores it. Red, green and blue fill the
        // bytes below it, from high to low.
        pixels[column] = 0xff000000u | (red << 16) | (green << 8) | blue;
    }
}

// The one function that uses setjmp. It fills decoding.surface (RGB24) and returns true, or
// returns false with libjpeg's message in decoding.error.message; the caller releases the surface.
bool DecodeJpeg(JpegDecoding& decoding, const unsigned char* bytes, unsigned long size) {
    // Cleared first, so that an error which jumps back before creation never leaves a stale
    // pointer for the caller to release.
    decoding.surface = nullptr;
    // Installed before jpeg_create_decompress, so errors raised during creation already reach
    // OnJpegError.
    decoding.info.err = jpeg_std_error(&decoding.error.base);
    decoding.error.base.error_exit = OnJpegError;
    decoding.error.base.output_message = OnJpegMessage;
    decoding.error.message[0] = '\0';
    // setjmp returns 0 on the first pass and 1 when OnJpegError jumps back from any libjpeg call
    // below.
    if (setjmp(decoding.error.jump)) {
        jpeg_destroy_decompress(&decoding.info);
        return false;
    }
    jpeg_create_decompress(&decoding.info);
    jpeg_mem_src(&decoding.info, bytes, size);
    // TRUE makes a stream that holds only tables an error, instead of a quiet return.
    jpeg_read_header(&decoding.info, TRUE);
    // libjpeg converts YCCK to CMYK, so both colour spaces take the CMYK row path.
    bool cmyk =
        decoding.info.jpeg_color_space == JCS_CMYK || decoding.info.jpeg_color_space == JCS_YCCK;
    // libjpeg-turbo writes cairo's native 32-bit pixel layout directly.
    decoding.info.out_color_space =
        cmyk ? JCS_CMYK : (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    // Density unit 1 is dots per inch and unit 2 is dots per centimetre; for example, 118 per
    // centimetre gives 299.72 dpi. Unit 0 gives only an aspect ratio and keeps the default.
    decoding.resolutionDpi = DefaultResolutionDpi;
    if (decoding.info.X_density > 0) {
        if (decoding.info.density_unit == 1) {
            decoding.resolutionDpi = decoding.info.X_density;
        } else if (decoding.info.density_unit == 2) {
            decoding.resolutionDpi = decoding.info.X_density * 2.54;
        }
    }
    // The output width and height are known only after this call.
    jpeg_start_decompress(&decoding.info);
    int width = static_cast<int>(decoding.info.output_width);
    int height = static_cast<int>(decoding.info.output_height);
    decoding.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // A failure, such as a size cairo cannot allocate, is reported with cairo's own text. The
    // error surface stays in decoding.surface for the caller to release.
    if (cairo_surface_status(decoding.surface) != CAIRO_STATUS_SUCCESS) {
        std::snprintf(decoding.error.message, sizeof decoding.error.message, "%s",
                      cairo_status_to_string(cairo_surface_status(decoding.surface)));
        jpeg_destroy_decompress(&decoding.info);
        return false;
    }
    // Flushed before the pixel data is written directly and marked dirty afterwards, as cairo
    // requires for direct access to a surface.
    cairo_surface_flush(decoding.surface);
    unsigned char* pixels = cairo_image_surface_get_data(decoding.surface);
    int stride = cairo_image_surface_get_stride(decoding.surface);
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk) {
        // The single CMYK row comes from libjpeg's image pool. It is freed along with the
        // decompressor, so a longjmp leaves nothing behind.
        cmykRow =
            (*decoding.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoding.info),
                                               JPOOL_IMAGE, decoding.info.output_width * 4, 1);
    }
    while (decoding.info.output_scanline < decoding.info.output_height) {
        // Rows are written straight into the surface, stride bytes apart, and the stride can be
        // wider than the width times 4.
        unsigned char* target =
            pixels + static_cast<std::ptrdiff_t>(decoding.info.output_scanline) * stride;
        if (cmyk) {
            jpeg_read_scanlines(&decoding.info, cmykRow, 1);
            // saw_Adobe_marker selects the inverted reading of CMYK.
            CmykRowToRgb(cmykRow[0], reinterpret_cast<std::uint32_t*>(target),
                         decoding.info.output_width, decoding.info.saw_Adobe_marker);
        } else {
            JSAMPROW row = target;
            jpeg_read_scanlines(&decoding.info, &row, 1);
        }
    }
    jpeg_finish_decompress(&decoding.info);
    jpeg_destroy_decompress(&decoding.info);
    cairo_surface_mark_dirty(decoding.surface);
    return true;
}

// Reads four bytes as a big-endian unsigned value, the byte order PNG uses for its chunk fields.
std::uint32_t ReadBigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The resolution a PNG declares in its pHYs chunk (pixels per metre), if it declares one.
double PngResolutionDpi(std::string_view bytes) {
    // Skips the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, its data and a
    // 4-byte CRC, which is why 12 is added to the length.
    std::size_t offset = 8;
    while (offset + 12 <= bytes.size()) {
        auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        std::uint32_t length = ReadBigEndian32(chunk);
        std::string_view type(bytes.data() + offset + 4, 4);
        // pHYs must come before the image data, so the search stops at the first IDAT or at IEND.
        if (type == "IDAT" || type == "IEND") {
            break;
        }
        // The unit byte sits at data offset 8, after the two 4-byte pixel counts, and 1 means
        // metres. The length check and the size check keep it inside the buffer. Only the
        // horizontal count is used.
        if (type == "pHYs" && length >= 9 && offset + 8 + length <= bytes.size() &&
            chunk[16] == 1) {
            std::uint32_t pixelsPerMetre = ReadBigEndian32(chunk + 8);
            if (pixelsPerMetre > 0) {
                // For example, 2835 pixels per metre gives 72.009 dpi.
                return pixelsPerMetre * 0.0254;
            }
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
    return DefaultResolutionDpi;
}

// The read position of cairo's PNG stream callback over a buffer held in memory.
struct PngReader {
    std::string_view bytes;
    std::size_t offset = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // A buffer too short for the request fails the whole read rather than handing over a part.
    // offset never passes size, so the subtraction cannot wrap.
    if (reader->bytes.size() - reader->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<const DecodedImage> LoadJpeg(std::string_view bytes) {
    // Value-initialised, so every field starts at zero before DecodeJpeg fills it.
    JpegDecoding decoding{};
    bool decoded = DecodeJpeg(decoding, reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<unsigned long>(bytes.size()));
    // Taking ownership before the success check also releases a surface that was created before a
    // failure.
    CairoSurfacePtr surface(decoding.surface);
    if (!decoded) {
        throw ReportError(std::string("The JPEG picture cannot be read: ") +
                          decoding.error.message);
    }
    // The compressed bytes are kept so that DecodedImage can attach them to the surface.
    std::vector<std::uint8_t> jpegBytes(bytes.begin(), bytes.end());
    return std::make_shared<const DecodedImage>(surface.release(), decoding.resolutionDpi,
                                                std::move(jpegBytes));
}

std::shared_ptr<const DecodedImage> LoadPng(std::string_view bytes) {
    PngReader reader{bytes};
    // Cairo pulls the whole PNG through ReadPngBytes. On failure it returns an error surface,
    // whose status is checked next under this message.
    CairoSurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader));
    CheckCairoStatus(cairo_surface_status(surface.get()), "The PNG picture cannot be read");
    // A PNG carries no JPEG bytes, so no MIME data is attached.
    return std::make_shared<const DecodedImage>(surface.release(), PngResolutionDpi(bytes),
                                                std::vector<std::uint8_t>());
}

}  // namespace

DecodedImage::DecodedImage(cairo_surface_t* surface, double resolutionDpi,
                           std::vector<std::uint8_t> jpegBytes)
    : surface_(surface), resolutionDpi_(resolutionDpi), jpegBytes_(std::move(jpegBytes)) {
    if (!jpegBytes_.empty()) {
        // Cairo may hold the surface beyond this object (an unfinished PDF), so it gets its own
        // copy of the JPEG data to embed.
        auto* copy = static_cast<unsigned char*>(std::malloc(jpegBytes_.size()));
        // The constructor owns the surface it was given, and no destructor runs when a constructor
        // throws, so each failure path destroys the surface itself.
        if (copy == nullptr) {
            cairo_surface_destroy(surface_);
            throw std::bad_alloc();
        }
        std::memcpy(copy, jpegBytes_.data(), jpegBytes_.size());
        // Cairo calls std::free on copy when it is done with the data, so the MIME data stays
        // valid for as long as cairo holds the surface.
        cairo_status_t status = cairo_surface_set_mime_data(surface_, CAIRO_MIME_TYPE_JPEG, copy,
                                                            jpegBytes_.size(), std::free, copy);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::free(copy);
            cairo_surface_destroy(surface_);
            CheckCairoStatus(status, "The JPEG picture cannot be attached");
        }
    }
}

// Drops the surface reference taken at construction.
DecodedImage::~DecodedImage() { cairo_surface_destroy(surface_); }

int DecodedImage::WidthPixels() const { return cairo_image_surface_get_width(surface_); }

int DecodedImage::HeightPixels() const { return cairo_image_surface_get_height(surface_); }

std::shared_ptr<const DecodedImage> ImageLoader::FromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ReportError("The picture file " + path +
                          " cannot be opened: " + std::strerror(errno));
    }
    // Reads the whole file into memory. A failed read sets badbit, which is checked next.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw ReportError("The picture file " + path + " cannot be read.");
    }
    try {
        return FromBytes(bytes);
    } catch (const ReportError& error) {
        // Decoder errors gain the path at the end, as in "The PNG picture cannot be read ...
        // (photo.png)".
        throw ReportError(error.Message() + " (" + path + ")");
    }
}

std::shared_ptr<const DecodedImage> ImageLoader::FromBytes(std::string_view bytes) {
    static constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
    // JPEG data starts with its start-of-image marker, which is followed by the first byte of the
    // next marker.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
        static_cast<unsigned char>(bytes[1]) == 0xd8 &&
        static_cast<unsigned char>(bytes[2]) == 0xff) {
        return LoadJpeg(bytes);
    }
    // On input shorter than 8 bytes, substr returns fewer bytes, so the comparison simply fails.
    if (bytes.substr(0, pngSignature.size()) == pngSignature) {
        return LoadPng(bytes);
    }
    throw ReportError("The picture is neither JPEG nor PNG.");
}

}  // namespace trevolan::report
