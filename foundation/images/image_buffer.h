#pragma once

#include <cstdint>
#include <vector>

namespace trevolan {

// A decoded picture: rows from the top, each pixel one 32-bit premultiplied ARGB value in the
// machine's byte order, alpha in the high byte. Its stride is width * 4 bytes, which is what
// cairo's CAIRO_FORMAT_ARGB32 expects for every width.
struct ImageBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace trevolan
