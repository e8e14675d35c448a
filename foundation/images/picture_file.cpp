/*
 * Reads a picture file's bytes through ReadFileBytes, capped at kMaxPictureFileBytes.
 */
#include "foundation/images/picture_file.h"

#include "platform/file_io.h"

namespace trevolan {

std::string ReadPictureFile(const std::string& path) {
    return ReadFileBytes(path, kMaxPictureFileBytes);
}

}  // namespace trevolan
