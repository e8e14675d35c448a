#pragma once

#include <string>

namespace trevolan {

// The folder of the running program, with a trailing "/". Taken once from /proc/self/exe unless
// the environment variable TREVOLAN_PROGRAM_DIR names another folder, or SetProgramFolder ran.
// Inside the shared library this is the folder of the host program, as callers expect.
std::string ProgramFolder();

// The folder of the executable itself, never overridden.
std::string ExecutableFolder();

// Overrides the program folder for this process (tests, host programs). An empty text restores
// the default: the environment variable's folder when it is set, else the executable's.
void SetProgramFolder(const std::string& folder);

}  // namespace trevolan
