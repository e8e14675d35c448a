#pragma once

#include <string>

#include "report/document/document.h"

namespace trevolan::report {

// Writes a laid-out document as a PDF file of our own making, straight from its display lists:
// every page at the document's size, text as the glyphs the measurer shaped (so lines break
// where the layout measured them) in embedded font subsets with Unicode maps, JPEG pictures as
// they were loaded and other pictures deflated, bar codes as filled bars, the outline as
// bookmarks and the document information as metadata.
class PdfWriter {
public:
    // The file's bytes. Raises ReportError for a document without pages and for a font or
    // picture that cannot be embedded.
    static std::string Write(const Document& document);
};

}  // namespace trevolan::report
