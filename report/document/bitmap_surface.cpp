/*
 * Copies decoded pixels into fresh cairo image surfaces. Both conversions create the surface
 * through WritableSurface and return it untouched if cairo failed. Otherwise they write straight
 * into its rows and then mark it dirty. The RGBA conversion also premultiplies each pixel and
 * chooses the format by whether any pixel is translucent.
 */
#include "report/document/bitmap_surface.h"

#include <cstdint>
#include <cstring>

namespace trevolan::report {

namespace {

// An image surface of the format ready to be written, or one in cairo's error state.
CairoSurfacePtr WritableSurface(cairo_format_t format, int width, int height) {
    CairoSurfacePtr surface(cairo_image_surface_create(format, width, height));
    // Cairo must be flushed before its data is written directly; a failed surface goes back as is
    // for the caller to check.
    if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface.get());
    }
    return surface;
}

}  // namespace

CairoSurfacePtr SurfaceFromBitmap(const ImageBuffer& bitmap) {
    CairoSurfacePtr surface = WritableSurface(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return surface;
    }
    unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Each source row is copied as width * 4 bytes to its own stride offset, because cairo's
    // stride may be wider than a row.
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
    for (int row = 0; row < bitmap.height; ++row) {
        std::memcpy(rows + static_cast<std::size_t>(row) * stride,
                    bitmap.pixels.data() + static_cast<std::size_t>(row) * bitmap.width, rowBytes);
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

CairoSurfacePtr SurfaceFromRgba(const unsigned char* rgba, int width, int height) {
    const std::size_t samples = static_cast<std::size_t>(width) * height * 4;
    bool opaque = true;
    // Stops at the first alpha below 255; a picture with no pixels counts as opaque.
    for (std::size_t alpha = 3; alpha < samples && opaque; alpha += 4) {
        opaque = rgba[alpha] == 255;
    }
    CairoSurfacePtr surface =
        WritableSurface(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return surface;
    }
    unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* sample = rgba;
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::size_t>(row) * stride);
        for (int column = 0; column < width; ++column, sample += 4) {
            // Cairo keeps colours premultiplied by their alpha.
            const unsigned alpha = sample[3];
            // Rounds to nearest: alpha 128 with red 255 gives (255 * 128 + 127) / 255 = 128. With
            // alpha 255, every channel comes out unchanged.
            const auto premultiplied = [alpha](unsigned channel) {
                return (channel * alpha + 127) / 255;
            };
            // Cairo keeps a pixel as a native-endian 32-bit word with alpha in the top byte, so
            // shifts build it on any byte order; RGB24 ignores that byte.
            out[column] = alpha << 24 | premultiplied(sample[0]) << 16 |
                          premultiplied(sample[1]) << 8 | premultiplied(sample[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace trevolan::report
