#include "foundation/images/jpeg_loader.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>

#include <jpeglib.h>
// jerror.h's message list depends on the version that jpeglib.h sets.
#include <jerror.h>

#include <bit>
#include <csetjmp>

#include "foundation/images/picture_file.h"

namespace trevolan {
namespace {

// libjpeg's own handler ends the process on an error; this one keeps libjpeg's reason and jumps
// back to the decoder.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    JpegDamage damage;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings that mean picture data is missing or garbled (a truncated file, a broken entropy
// stream) refuse the picture, when asked to, rather than show it with grey holes; harmless ones
// (an unknown JFIF revision, stray bytes between markers, a bad ICC profile) are let through.
void FailOnDamage(j_common_ptr info, int level) {
    if (level >= 0 ||
        reinterpret_cast<JumpingErrorManager*>(info->err)->damage == JpegDamage::Tolerate) {
        return;
    }
    switch (info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            JumpBack(info);
        default:
            return;
    }
}

// Failures are reported through the result only, never printed.
void PrintNothing(j_common_ptr) {}

// The byte order that makes each pixel one native 32-bit ARGB value.
constexpr J_COLOR_SPACE kNativeArgb =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

std::uint32_t OpaquePixel(unsigned red, unsigned green, unsigned blue) {
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// Adobe writes CMYK inverted (0 is full ink), other writers plainly.
void CmykRowToArgb(const JSAMPLE* cmyk, int width, bool inverted, std::uint32_t* out) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = OpaquePixel(c * k / 255, m * k / 255, y * k / 255);
    }
}

// The resolution the JFIF header declares, 0 when it declares none.
double DeclaredResolutionDpi(const jpeg_decompress_struct& info) {
    if (info.X_density == 0) return 0;
    switch (info.density_unit) {
        case 1:
            return info.X_density;
        case 2:
            return info.X_density * 2.54;
        default:
            return 0;
    }
}

// The only function that calls setjmp. No object with a destructor lives in it, so a jump
// back from libjpeg skips nothing that had to run; libjpeg's own pool holds the scratch row.
// On failure errors.message holds the reason.
bool Decode(const unsigned char* data, unsigned long size, std::uint64_t maxPixels,
            JumpingErrorManager& errors, JpegPicture& picture) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.emit_message = FailOnDamage;
    errors.base.output_message = PrintNothing;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    if (std::uint64_t{info.image_width} * info.image_height > maxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "Image too large (%u x %u pixels)",
                      info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture.resolutionDpi = DeclaredResolutionDpi(info);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : kNativeArgb;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    ImageBuffer& image = picture.bitmap;
    try {
        image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    } catch (...) {
        std::snprintf(errors.message, sizeof errors.message, "Insufficient memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                          JPOOL_IMAGE, info.output_width * 4, 1)
                              : nullptr;
    while (info.output_scanline < info.output_height) {
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(info.output_scanline) *
                                                       static_cast<std::size_t>(width);
        if (cmyk) {
            jpeg_read_scanlines(&info, cmykRow, 1);
            CmykRowToArgb(cmykRow[0], width, info.saw_Adobe_marker, out);
        } else {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace

bool DecodeJpeg(std::string_view bytes, JpegDamage damage, std::uint64_t maxPixels,
                JpegPicture& picture, std::string& error) noexcept {
    try {
        JumpingErrorManager errors;
        errors.damage = damage;
        JpegPicture decoded;
        if (!Decode(reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<unsigned long>(bytes.size()), maxPixels, errors, decoded)) {
            error = errors.message;
            return false;
        }
        picture = std::move(decoded);
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadJpegToBitmap(const std::string& fileName, ImageBuffer& bitmap) noexcept {
    try {
        JpegPicture picture;
        std::string error;
        if (!DecodeJpeg(ReadPictureFile(fileName), JpegDamage::Refuse, kMaxPicturePixels, picture,
                        error)) {
            return false;
        }
        bitmap = std::move(picture.bitmap);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace trevolan
