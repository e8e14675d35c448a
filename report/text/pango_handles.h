/*
 * Pairs the Pango object types below with unique_ptr aliases whose deleters release them as Pango
 * requires: unreffing GObjects and attribute lists, freeing font descriptions, glyph strings and
 * items. A pointer placed in one of these hands over its reference, which is dropped exactly once,
 * including when an exception unwinds. CheckPango passes a non-null result through and throws
 * ReportError with the given message on null.
 */
#pragma once

#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "report/text/report_error.h"

namespace trevolan::report {

// Every pango object we hold (font map, context, layout) is a GObject.
struct GObjectDeleter {
    // Taking gpointer lets this one deleter serve every GObject-based handle alias declared below.
    void operator()(gpointer object) const { g_object_unref(object); }
};
using PangoFontMapPtr = std::unique_ptr<PangoFontMap, GObjectDeleter>;
using PangoContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;
using PangoFontPtr = std::unique_ptr<PangoFont, GObjectDeleter>;

struct PangoFontDescriptionDeleter {
    void operator()(PangoFontDescription* description) const {
        pango_font_description_free(description);
    }
};
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionDeleter>;

struct PangoAttrListDeleter {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, PangoAttrListDeleter>;

struct PangoGlyphStringDeleter {
    void operator()(PangoGlyphString* glyphs) const { pango_glyph_string_free(glyphs); }
};
using PangoGlyphStringPtr = std::unique_ptr<PangoGlyphString, PangoGlyphStringDeleter>;

struct PangoItemDeleter {
    void operator()(PangoItem* item) const { pango_item_free(item); }
};
using PangoItemPtr = std::unique_ptr<PangoItem, PangoItemDeleter>;

// Pango reports failure by handing back nothing; this turns that into ReportError.
template <typename T>
T* CheckPango(T* object, const std::string& what) {
    if (object == nullptr) {
        throw ReportError(what);
    }
    return object;
}

}  // namespace trevolan::report
