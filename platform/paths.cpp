/*
 * Maps path text onto this system's file names. ResolvePath turns separators into "/", roots
 * relative paths at ProgramFolder() and, when the exact name is missing, asks
 * FindPathIgnoringCase. That function walks the path one component at a time. A component that
 * exists as written is kept; otherwise the folder's listing is searched for a match ignoring case.
 * Existence is tested with lstat, so a link counts as existing without being followed. Only ENOENT
 * and ENOTDIR mean absence; any other error is recorded and either ends the search as missing or
 * raises through CannotOpen.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/file_errors_p.h"
#include "platform/program_folder.h"
#include "platform/text.h"

namespace trevolan {
namespace {

bool IsAbsence(int error) { return error == ENOENT || error == ENOTDIR; }

// Whether the name exists; a failure to examine it that is no absence goes to unexamined, as
// the error it was.
bool Exists(const std::string& path, int* unexamined = nullptr) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return true;
    // When unexamined is given, an absence leaves it untouched and any other cause is stored
    // there.
    if (unexamined != nullptr && !IsAbsence(errno)) *unexamined = errno;
    return false;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The entry of folder whose name equals name ignoring case; the first in byte order when several
// do, so the answer does not depend on the order the file system lists them in.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name,
                                  int& unexamined) {
    // An empty folder comes from a relative path's first component and is listed as the current
    // folder.
    DirPtr dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) {
        if (!IsAbsence(errno)) unexamined = errno;
        return {};
    }
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != ".." && SameText(entryName, name))
            matches.emplace_back(entryName);
    }
    if (matches.empty()) return {};
    // std::string compares bytes, so "Data" is chosen over "data" because 'D' sorts before 'd'.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string AbsoluteFromCurrentFolder(std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    // getcwd with a null buffer and size 0 allocates the name, which free releases.
    std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (!current) CannotOpen(std::string(path), errno);
    return IncludeTrailingSeparator(current.get()) + std::string(path);
}

std::string NormalizeSeparators(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string IncludeTrailingSeparator(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    return out;
}

bool IsAbsolutePath(std::string_view path) {
    if (path.empty()) return false;
    if (path[0] == '/') return true;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

std::string ResolvePath(std::string_view path) {
    if (path.empty()) return {};
    std::string full;
    if (IsAbsolutePath(path)) {
        full = NormalizeSeparators(path);
    } else {
        std::string_view relative = path;
        // Drops a single leading "\", so "\conf\a.ini" is taken as "conf/a.ini" under
        // ProgramFolder(). A leading "\\" was already taken as absolute above.
        if (relative[0] == '\\') relative.remove_prefix(1);
        full = ProgramFolder() + NormalizeSeparators(relative);
    }
    // A drive-letter path such as "C:/x" does not start with "/", so it is returned as mapped
    // without a search.
    if (full[0] != '/' || Exists(full)) return full;
    const std::string found = FindPathIgnoringCase(full);
    return found.empty() ? full : found;
}

std::string FindPathIgnoringCase(std::string_view path, UnexaminedName unexamined) {
    int error = 0;  // why a name could not be examined, when one could not
    const auto missing = [&]() -> std::string {
        if (error != 0 && unexamined == UnexaminedName::Raises)
            CannotOpen(std::string(path), error);
        return {};
    };
    std::string result = !path.empty() && path[0] == '/' ? "/" : "";
    std::size_t start = result.size();
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string component(path.substr(start, end - start));
        start = end + 1;
        // Components that are empty (from "//") or "." are skipped. ".." is appended without a
        // lookup and left for the final Exists to check.
        if (component.empty() || component == ".") continue;
        if (!result.empty() && result.back() != '/') result.push_back('/');
        if (component == ".." || Exists(result + component, &error)) {
            result += component;
            continue;
        }
        // A failure that is no absence means the name cannot be judged missing, so the folder is
        // not listed in its place.
        if (error != 0) return missing();
        const std::string match = FindEntryIgnoringCase(result, component, error);
        if (match.empty()) return missing();
        result += match;
    }
    // Checks the whole result once more, which also covers components reached through "..". A path
    // of only "." components leaves the result empty and counts as missing.
    if (result.empty() || !Exists(result, &error)) return missing();
    // Restores a trailing "/" that the input had; "/" alone already ends in one.
    if (!path.empty() && path.back() == '/' && result.back() != '/') result.push_back('/');
    return result;
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace trevolan
