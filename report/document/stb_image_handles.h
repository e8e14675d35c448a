/*
 * Owns stb_image pixel buffers in a unique_ptr that frees them through stbi_image_free.
 */
#pragma once

#include <stb_image.h>

#include <memory>

namespace trevolan::report {

struct StbPixelsDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
using StbPixelsPtr = std::unique_ptr<stbi_uc, StbPixelsDeleter>;

}  // namespace trevolan::report
