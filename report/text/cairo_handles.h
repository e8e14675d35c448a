/*
 * Wraps cairo's reference-counted objects in std::unique_ptr, with deleters that call the matching
 * cairo destroy function, so each pointer drops its one reference when it goes out of scope. It
 * also turns a failed cairo status into a ReportError.
 */
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "report/text/report_error.h"

namespace trevolan::report {

struct CairoDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

struct CairoScaledFontDeleter {
    void operator()(cairo_scaled_font_t* font) const { cairo_scaled_font_destroy(font); }
};
using CairoScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, CairoScaledFontDeleter>;

struct CairoFontOptionsDeleter {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoFontOptionsDeleter>;

// Turns a cairo failure into ReportError: "<what>: <cairo's text>".
inline void CheckCairoStatus(cairo_status_t status, const std::string& what) {
    // CAIRO_STATUS_SUCCESS is the only status that returns normally; every other status throws.
    if (status != CAIRO_STATUS_SUCCESS) {
        throw ReportError(what + ": " + cairo_status_to_string(status));
    }
}

}  // namespace trevolan::report
