#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/nfe_fixture.h"

namespace trevolan {

// A signed, authorised NF-e of layout 2.00 with the given number of items, made by the
// repository's own fixture kit, so the benchmarks need nothing from outside.
inline std::string GeneratedNote(int itemCount) {
    testing::NFeFixtureOptions options;
    options.itemCount = itemCount;
    return testing::MakeSignedNFe(options).xml;
}

// A folder for the benchmarks' files, in memory where the system has one so that no disk flush
// is measured, removed when the benchmark program ends.
inline const std::string& ScratchFolder() {
    static const struct Folder {
        std::string path;
        Folder() {
            const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
            std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/trevolan-bench-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr) {
                std::perror("trevolan benchmarks: no scratch folder");
                std::exit(1);
            }
            path = pattern + "/";
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

}  // namespace trevolan
