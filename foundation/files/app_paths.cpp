#include "foundation/files/app_paths.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

namespace trevolan {
namespace {

// The existing file folder + name, spelled as it is on disk (names ignore letter case, as
// stored configurations expect); "" when there is no such file.
std::string ExistingFileUnder(const std::string& folder, const std::string& name) {
    const std::string found = FindPathIgnoringCase(folder + name);
    return !found.empty() && FileExists(found) ? found : std::string();
}

}  // namespace

std::string GetAppDir() {
    const std::string folder = ProgramFolder();
    if (!DirectoryExists(folder))
        throw EvlxDirNotFoundException::CreateFmt(
            "Não foi possível encontrar o Diretório Atual: %s", {folder});
    return folder;
}

void IncludeBackslash(std::string& path) {
    // A path from a Windows configuration may already end with its own separator.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
}

std::string ExpandAppFileName(const std::string& fileName) {
    if (!IsAbsolutePath(fileName)) GetAppDir();
    return ResolvePath(fileName);
}

std::string ResolveAppPath(const std::string& name) {
    GetAppDir();
    if (IsAbsolutePath(name)) {
        std::string result = ResolvePath(name);
        if (DirectoryExists(result)) IncludeBackslash(result);
        return result;
    }
    // A relative name is looked for under the program folder, never under the current folder,
    // which a host program may have set anywhere.
    std::string underAppDir = ResolvePath(name);
    if (DirectoryExists(underAppDir)) {
        IncludeBackslash(underAppDir);
        return underAppDir;
    }
    if (FileExists(underAppDir)) return underAppDir;
    std::string relative = NormalizeSeparators(name);
    if (relative.starts_with('/')) relative.erase(0, 1);
    const std::string besideExecutable = ExistingFileUnder(ExecutableFolder(), relative);
    // Without its leading separator, so that "\Log" stays relative instead of naming "/Log".
    return besideExecutable.empty() ? relative : besideExecutable;
}

}  // namespace trevolan
