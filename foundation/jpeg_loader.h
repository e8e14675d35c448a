#pragma once

#include <string>

#include "foundation/image_buffer.h"

namespace trevolan {

// Decodes the JPEG file into bitmap (colour, grayscale and CMYK pictures alike, opaque).
// Returns false, leaving bitmap as it was, when the file cannot be read or is not a whole,
// undamaged JPEG picture; never raises.
bool LoadJpegToBitmap(const std::string& fileName, ImageBuffer& bitmap) noexcept;

}  // namespace trevolan
