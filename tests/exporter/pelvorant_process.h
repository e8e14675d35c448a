#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/test_support.h"

extern char** environ;

// Runs the built pelvorant as a user would: a process of its own, in a given current folder,
// with no display in its environment.
namespace trevolan::testing {

struct PelvorantRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string PelvorantPath() {
    const char* folder = std::getenv("TREVOLAN_BIN_DIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : TREVOLAN_BIN_DIR) +
           "/pelvorant";
}

// programFolder overrides the program folder ("" keeps the executable's own); output goes
// through files in scratch, a folder of the caller's.
inline PelvorantRun RunPelvorantProcess(const std::vector<std::string>& arguments,
                                        const std::string& currentFolder,
                                        const std::string& programFolder,
                                        const std::string& scratch) {
    const auto dropped = [](const std::string& entry) {
        for (const char* name :
             {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TREVOLAN_PROGRAM_DIR="}) {
            if (entry.starts_with(name)) return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!dropped(*variable)) environment.emplace_back(*variable);
    }
    if (!programFolder.empty()) environment.push_back("TREVOLAN_PROGRAM_DIR=" + programFolder);
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    std::string program = PelvorantPath();
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argumentPointers;
    for (std::string& argument : argumentTexts) argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    const std::string outFile = scratch + "stdout.txt";
    const std::string errFile = scratch + "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, currentFolder.c_str());
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                    argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    PelvorantRun run;
    if (spawned != 0) return run;
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(outFile);
    run.err = ReadFile(errFile);
    return run;
}

}  // namespace trevolan::testing
