#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevolan::fuzz {

// The fuzzer's bytes as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A path under the source tree (the shipped templates and dictionaries).
std::string SourcePath(std::string_view relative);

// A private folder of this process that serves as the program folder, so that relative names
// resolve inside it; its exception log is /dev/null, so millions of refused inputs write nothing.
const std::string& ScratchFolder();

// Writes bytes to the file name in the scratch folder and returns its full path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);

}  // namespace trevolan::fuzz
