/*
 * Gives the fuzz targets paths in the source tree and a private scratch folder that serves as the
 * program folder and is removed at exit. It also offers atomic file writes into that folder and a
 * way to cut one input into several parts.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/file_io.h"
#include "platform/program_folder.h"

namespace trevolan::fuzz {

std::string SourcePath(std::string_view relative) {
    return std::string(TREVOLAN_SOURCE_DIR) + "/" + std::string(relative);
}

const std::string& ScratchFolder() {
    // Held through a pointer that is never freed, so that the folder's name outlives the exit
    // handler that removes it (libFuzzer ends the process with exit()).
    static const std::string* const folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "trevolan-fuzz-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the fuzzer's scratch folder");
        std::filesystem::create_symlink("/dev/null", pattern + "/nfe_exception.log");
        SetProgramFolder(pattern + "/");
        // The lambda captures nothing; it reaches the function's static pointer, which is never
        // freed.
        std::atexit([] { std::filesystem::remove_all(*folder); });
        return new std::string(pattern + "/");
    }();
    return *folder;
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
    const std::string path = ScratchFolder() + std::string(name);
    WriteFileAtomically(path, bytes, FileMode::Default, FileFlush::None);
    return path;
}

// Example with count 3: "a\n--\nb\n--\nc\n--\nd" gives "a", "b" and "c\n--\nd". A separator needs
// a newline before it, so a "--" on the very first line does not split.
std::vector<std::string> SplitParts(std::string_view text, std::size_t count) {
    constexpr std::string_view separator = "\n--\n";
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        const std::size_t end = text.find(separator);
        if (end == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, end));
        text.remove_prefix(end + separator.size());
    }
    parts.emplace_back(text);
    // Pads with empty parts when there are fewer separators than count; a count of 0 returns no
    // parts at all.
    parts.resize(count);
    return parts;
}

}  // namespace trevolan::fuzz
