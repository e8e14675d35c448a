#pragma once

#include <string>
#include <string_view>

namespace trevolan {

enum class FileMode {
    Default,    // 0666 less the process umask, as a newly created file
    OwnerOnly,  // 0600, for files that hold secrets
};

// The whole file as bytes. Raises Exception naming the file and the system's reason.
std::string ReadFileBytes(const std::string& path);
// The whole file as UTF-8 text: a byte-order mark decides, else UTF-8 when valid, else
// Windows-1252.
std::string ReadTextFile(const std::string& path);
// Writes to a temporary name in the same folder, flushes it to disk and renames it over path,
// so readers see either the old file or the new one whole. On failure the old file stays as it
// was, the temporary file is removed, and Exception names the file and the system's reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileMode mode = FileMode::Default);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

}  // namespace trevolan
