#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/test_support.h"

// Runs the built pelvorant as a user would: a process of its own, in a given current folder,
// with no display in its environment.
namespace trevolan::testing {

using PelvorantRun = ProcessRun;

inline std::string PelvorantPath() {
    const char* folder = std::getenv("TREVOLAN_BIN_DIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : TREVOLAN_BIN_DIR) +
           "/pelvorant";
}

// programFolder overrides the program folder ("" keeps the executable's own); output goes
// through files in scratch, a folder of the caller's. A wrapper (a program found on the PATH
// and its arguments, such as a tracer) runs pelvorant when one is given.
inline PelvorantRun RunPelvorantProcess(const std::vector<std::string>& arguments,
                                        const std::string& currentFolder,
                                        const std::string& programFolder,
                                        const std::string& scratch,
                                        const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> added;
    if (!programFolder.empty()) added.push_back("TREVOLAN_PROGRAM_DIR=" + programFolder);
    std::vector<std::string> command = arguments;
    if (!wrapper.empty()) {
        command.insert(command.begin(), PelvorantPath());
        command.insert(command.begin(), wrapper.begin(), wrapper.end());
    }
    return RunProcess(wrapper.empty() ? PelvorantPath() : "/usr/bin/env", command, currentFolder,
                      {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TREVOLAN_PROGRAM_DIR="},
                      added, scratch);
}

}  // namespace trevolan::testing
