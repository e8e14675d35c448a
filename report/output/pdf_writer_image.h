#pragma once

#include <memory>
#include <string>

#include "report/document/image_loader.h"

namespace trevolan::report {

// A picture as a PDF image XObject.
struct PdfImage {
    // The dictionary's entries but Length and SMask.
    std::string entries;
    // The stream; empty when the picture's own JPEG bytes go in as they are (DCTDecode).
    std::string samples;
    // The soft mask's entries and stream, both empty for an opaque picture.
    std::string maskEntries;
    std::string maskSamples;
};

// JPEG pictures go in unchanged, so the PDF holds the file that was loaded; other pictures as
// deflated RGB with their transparency as a soft mask. Encoding a picture costs far more than
// writing it, so the encodings of the last few pictures are kept while the pictures live (a
// template's logo is written once per document).
class PdfImageEncoder {
public:
    static std::shared_ptr<const PdfImage> Encode(const std::shared_ptr<const DecodedImage>& image);
};

}  // namespace trevolan::report
