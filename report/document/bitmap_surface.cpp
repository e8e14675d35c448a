#include "report/document/bitmap_surface.h"

#include <cstring>

namespace trevolan::report {

CairoSurfacePtr SurfaceFromBitmap(const ImageBuffer& bitmap) {
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return surface;
    }
    cairo_surface_flush(surface.get());
    unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * 4;
    for (int row = 0; row < bitmap.height; ++row) {
        std::memcpy(rows + static_cast<std::size_t>(row) * stride,
                    bitmap.pixels.data() + static_cast<std::size_t>(row) * bitmap.width, rowBytes);
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace trevolan::report
