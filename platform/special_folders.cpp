/*
 * Maps each SpecialFolderKind to a Linux path without a trailing slash. The per-user kinds start
 * from HomeFolder, which prefers an absolute $HOME and falls back to the password database.
 * Documents then reads XDG_DOCUMENTS_DIR from user-dirs.dirs and falls back to home whenever the
 * file, the entry or its value is missing or not usable.
 */
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/exception.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Strips trailing slashes but keeps a lone "/", so "/home/u//" gives "/home/u" and "///" gives
// "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted absolute path or one starting with "$HOME/".
std::string DocumentsFolder(const std::string& home) {
    std::string configHome = AbsoluteEnvironmentFolder("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    if (configHome.empty()) return home;
    StringList lines;
    try {
        lines.LoadFromFile(configHome + "/user-dirs.dirs");
    } catch (const Exception&) {
        return home;
    }
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines[i]);
        // Names gives the text before the first "=", so a line without "=" has an empty name and
        // is skipped. Only the first matching entry counts, because every path below returns.
        if (line.empty() || line[0] == '#' || Trim(lines.Names(i)) != "XDG_DOCUMENTS_DIR") continue;
        std::string value = Trim(line.substr(line.find('=') + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // "$HOME/Documents" becomes home + "/Documents", and a bare "$HOME" becomes home itself.
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            if (home.empty()) return {};
            value = home + value.substr(5);
        }
        // A value that is still relative, or is empty after unquoting, falls back to home.
        if (value.empty() || value[0] != '/') return home;
        return WithoutTrailingSlash(value);
    }
    return home;
}

}  // namespace

std::string AbsoluteEnvironmentFolder(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return WithoutTrailingSlash(value);
}

std::string HomeFolder() {
    std::string home = AbsoluteEnvironmentFolder("HOME");
    if (!home.empty()) return home;
    // getpwuid_r leaves found null when the user has no entry, and a nonzero result, such as a
    // buffer that is too small, also ends in "".
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return WithoutTrailingSlash(found->pw_dir);
    return {};
}

std::string SpecialFolderPath(SpecialFolderKind kind) {
    switch (kind) {
        case SpecialFolderKind::Documents:
            return DocumentsFolder(HomeFolder());
        case SpecialFolderKind::CommonAppData:
            return "/var/lib";
        case SpecialFolderKind::LocalAppData: {
            std::string dataHome = AbsoluteEnvironmentFolder("XDG_DATA_HOME");
            if (!dataHome.empty()) return dataHome;
            const std::string home = HomeFolder();
            return home.empty() ? std::string() : home + "/.local/share";
        }
        case SpecialFolderKind::ProgramFiles:
            return "/opt";
        case SpecialFolderKind::CommonDocuments:
            return "/srv";
    }
    // Reached only for a value outside the named kinds, such as one cast from an integer.
    return {};
}

}  // namespace trevolan
