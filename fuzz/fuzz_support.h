#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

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

// The text cut at each line "--" into exactly count parts (the last takes the rest, missing
// ones are empty), for targets that read several files or values from one input.
std::vector<std::string> SplitParts(std::string_view text, std::size_t count);

// Runs one read of the input; a refusal, one of the tree's exceptions, is an answer like any
// other, and the next read goes on.
template <typename Read>
void Attempt(Read&& read) {
    try {
        read();
    } catch (const Exception&) {
    }
}

}  // namespace trevolan::fuzz
