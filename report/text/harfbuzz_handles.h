/*
 * Pairs the HarfBuzz object types below (blob, face, font, set, subset input) with unique_ptr
 * aliases whose deleters call that type's destroy function. A pointer placed in one of them is
 * dropped exactly once when the owner goes out of scope, including when an exception unwinds.
 * CheckHarfBuzz passes a non-null pointer through unchanged and throws ReportError carrying the
 * given message when it is null.
 */
#pragma once

#include <hb-subset.h>
#include <hb.h>

#include <memory>
#include <string>

#include "report/text/report_error.h"

namespace trevolan::report {

struct HbBlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
using HbBlobPtr = std::unique_ptr<hb_blob_t, HbBlobDeleter>;

struct HbFaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
using HbFacePtr = std::unique_ptr<hb_face_t, HbFaceDeleter>;

struct HbFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
using HbFontPtr = std::unique_ptr<hb_font_t, HbFontDeleter>;

struct HbSetDeleter {
    void operator()(hb_set_t* set) const { hb_set_destroy(set); }
};
using HbSetPtr = std::unique_ptr<hb_set_t, HbSetDeleter>;

struct HbSubsetInputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using HbSubsetInputPtr = std::unique_ptr<hb_subset_input_t, HbSubsetInputDeleter>;

// HarfBuzz reports failure by handing back nothing (the *_or_fail calls) or an empty object;
// this turns that into ReportError.
template <typename T>
T* CheckHarfBuzz(T* object, const std::string& what) {
    if (object == nullptr) {
        throw ReportError(what);
    }
    return object;
}

}  // namespace trevolan::report
