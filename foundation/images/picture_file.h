#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trevolan {

// Bounds every picture is held to before it is decoded, so that no file can take the machine's
// memory: a logo is a few hundred kilobytes and a few hundred thousand pixels.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{20} * 1024 * 1024;
// Compared with the size a picture's header declares, before any pixel is decoded.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 26;

// The bytes of a picture file: a regular file of at most kMaxPictureFileBytes. A FIFO, device
// or socket is refused at once, without waiting on it. Raises Exception naming the file.
std::string ReadPictureFile(const std::string& path);

}  // namespace trevolan
