/*
 * Works out the folder that program files are looked up in. A folder set at run time wins, then
 * the folder named by TREVOLAN_PROGRAM_DIR, then the folder of the running executable. Every
 * result ends in a slash, and the override string is only read or written while FolderMutex is
 * held.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace trevolan {
namespace {

// An empty folder becomes "/", and a folder that already ends in a slash is returned unchanged.
std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}

// The folder named by TREVOLAN_PROGRAM_DIR, read once; "" when it is not set.
const std::string& EnvironmentFolder() {
    static const std::string folder = [] {
        const char* fromEnvironment = std::getenv("TREVOLAN_PROGRAM_DIR");
        return fromEnvironment && *fromEnvironment ? WithTrailingSlash(fromEnvironment)
                                                   : std::string();
    }();
    return folder;
}

std::string& OverrideFolder() {
    static std::string folder = EnvironmentFolder();
    return folder;
}

}  // namespace

std::string ExecutableFolder() {
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        // readlink adds no terminating NUL, so the string is built from the returned length, and
        // any failure falls back to "./". For "/opt/app/bin/tool" the result is "/opt/app/bin/".
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0) return std::string("./");
        std::string path(buffer, static_cast<std::size_t>(length));
        return WithTrailingSlash(path.substr(0, path.rfind('/')));
    }();
    return folder;
}

std::string ProgramFolder() {
    std::lock_guard lock(FolderMutex());
    const std::string& overridden = OverrideFolder();
    return overridden.empty() ? ExecutableFolder() : overridden;
}

void SetProgramFolder(const std::string& folder) {
    std::lock_guard lock(FolderMutex());
    OverrideFolder() = folder.empty() ? EnvironmentFolder() : WithTrailingSlash(folder);
}

}  // namespace trevolan
