#pragma once

#include <string>

#include "report/document/document.h"

namespace trevolan::report {

// Writes documents as PDF files (PdfWriter): every page at the document's size, fonts embedded
// as subsets with Unicode maps, pictures at their own resolution (JPEG as JPEG), the outline as
// bookmarks and the document information as metadata.
class PdfDevice {
public:
    // Written through the platform's atomic writer without a flush: under a temporary name in
    // the same folder, renamed into place, so a failure never leaves a half-written file under
    // the name; a link is followed, a FIFO or device refused, a replaced file's mode and owner
    // kept. Failures raise ReportError with the path.
    static void WriteFile(const Document& document, const std::string& path);
    static std::string WriteToBytes(const Document& document);
};

}  // namespace trevolan::report
