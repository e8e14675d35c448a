#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace trevolan {

// The text of one of the outside sample invoices beside the repository. When it is absent the
// benchmark is marked skipped with a message and "" comes back.
inline std::string ReadSampleOrSkip(benchmark::State& state, const char* name) {
    std::ifstream in(std::string(TREVOLAN_SHARED_DIR) + "/samples/" + name, std::ios::binary);
    std::ostringstream stream;
    stream << in.rdbuf();
    std::string text = stream.str();
    if (text.empty()) {
        state.SkipWithError("the outside sample invoices are not beside the repository");
    }
    return text;
}

}  // namespace trevolan
