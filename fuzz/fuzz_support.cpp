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
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "trevolan-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the fuzzer's scratch folder");
        std::filesystem::create_symlink("/dev/null", pattern + "/nfe_exception.log");
        SetProgramFolder(pattern + "/");
        // The folder goes with the process; libFuzzer ends it with exit().
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return pattern + "/";
    }();
    return folder;
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
    const std::string path = ScratchFolder() + std::string(name);
    WriteFileAtomically(path, bytes, FileMode::Default, FileFlush::None);
    return path;
}

}  // namespace trevolan::fuzz
