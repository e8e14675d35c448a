// pelvorant's command line: the input's NUL-separated pieces as the arguments after the
// program's path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exporter/pelvorant_arguments.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    std::string_view text = trevolan::fuzz::AsText(data, size);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        arguments.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    trevolan::ParsePelvorantArguments(arguments);
    return 0;
}
