#pragma once

#include <cstddef>
#include <string>

#include "report/text/cairo_handles.h"
#include "report/document/document.h"

namespace trevolan::report {

// Draws one page into an image (white paper, ARGB32) at a resolution, for the preview, raster
// printing and tests.
class RasterDevice {
public:
    explicit RasterDevice(double dotsPerInch);

    CairoSurfacePtr RenderPage(const Document& document, std::size_t pageIndex) const;
    // Failures raise ReportError with the path.
    void WritePng(const Document& document, std::size_t pageIndex, const std::string& path) const;

private:
    double dotsPerInch_;
};

}  // namespace trevolan::report
