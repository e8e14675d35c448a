#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/images/image_buffer.h"

namespace trevolan {

// What the decoder does with a file whose picture data is missing or garbled (a truncated file,
// a broken entropy stream): refuse it, or show what it can with grey where data is missing.
enum class JpegDamage { Refuse, Tolerate };

// A decoded JPEG picture: opaque pixels (colour, grayscale and CMYK pictures alike) and the
// resolution the file declares, 0 when it declares none.
struct JpegPicture {
    ImageBuffer bitmap;
    double resolutionDpi = 0;
};

// The one JPEG decoder. A picture whose header claims more than maxPixels is refused before
// anything is allocated for it. Returns false, with libjpeg's reason in error and picture as it
// was, when the bytes are not a JPEG picture it can read; never raises.
bool DecodeJpeg(std::string_view bytes, JpegDamage damage, std::uint64_t maxPixels,
                JpegPicture& picture, std::string& error) noexcept;

// Decodes the JPEG file into bitmap (colour, grayscale and CMYK pictures alike, opaque).
// Returns false, leaving bitmap as it was, when the file is not a regular file within the
// picture bounds of picture_file.h or is not a whole, undamaged JPEG picture; never raises.
bool LoadJpegToBitmap(const std::string& fileName, ImageBuffer& bitmap) noexcept;

}  // namespace trevolan
