#include "report/output/raster_device.h"

#include <cmath>
#include <new>

#include "platform/file_io.h"
#include "report/output/cairo_player.h"
#include "report/text/report_error.h"

namespace trevolan::report {
namespace {

// Called by cairo: no exception may cross its frames, so a lack of memory ends the writing with
// cairo's own status, which the caller turns into ReportError.
cairo_status_t AppendPngBytes(void* closure, const unsigned char* data,
                              unsigned int length) noexcept {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

RasterDevice::RasterDevice(double dotsPerInch) : dotsPerInch_(dotsPerInch) {
    if (!(dotsPerInch > 0)) {
        throw ReportError("A raster page needs a positive resolution.");
    }
}

CairoSurfacePtr RasterDevice::RenderPage(const Document& document, std::size_t pageIndex) const {
    if (pageIndex >= document.PageCount()) {
        throw ReportError("Page " + std::to_string(pageIndex + 1) + " does not exist.");
    }
    double scale = dotsPerInch_ / 72;
    int width = static_cast<int>(std::ceil(document.Size().width * scale));
    int height = static_cast<int>(std::ceil(document.Size().height * scale));
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CheckCairoStatus(cairo_surface_status(surface.get()), "The page image cannot be created");
    CairoPtr cairo(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    cairo_scale(cairo.get(), scale, scale);
    CairoPlayer player(cairo.get(), document.Measurer());
    player.Play(document.Pages()[pageIndex]);
    CheckCairoStatus(cairo_status(cairo.get()), "The page cannot be drawn");
    cairo.reset();
    cairo_surface_flush(surface.get());
    return surface;
}

void RasterDevice::WritePng(const Document& document, std::size_t pageIndex,
                            const std::string& path) const {
    CairoSurfacePtr surface = RenderPage(document, pageIndex);
    const std::string failure = "The picture " + path + " cannot be written";
    std::string png;
    CheckCairoStatus(cairo_surface_write_to_png_stream(surface.get(), AppendPngBytes, &png),
                     failure);
    // Through the one writer, so the picture gets the same care with links and shared folders
    // as every other file written.
    try {
        WriteFileAtomically(path, png, FileMode::Default, FileFlush::None);
    } catch (const Exception& error) {
        throw ReportError(failure + ": " + error.Message());
    }
}

}  // namespace trevolan::report
