#pragma once

#include <sys/types.h>

#include <string>

namespace trevolan {

// The system's reason for an error number, in the system's words.
std::string SystemReason(int error);

// The failures of reading and writing files, in our words (Portuguese) followed by the
// system's reason as the system gives it.
[[noreturn]] void CannotOpen(const std::string& path, int error);
[[noreturn]] void CannotCreate(const std::string& path, int error);
[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason);
// action is the verb of the refused step: "abrir" or "criar".
[[noreturn]] void NotARegularFile(const std::string& action, const std::string& path, mode_t mode);

}  // namespace trevolan
