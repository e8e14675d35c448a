#pragma once

#include <string>

namespace trevolan {

// The folders that stand in for the Windows shell folders, without a trailing "/":
// Documents (the XDG documents folder, else $HOME), CommonAppData (/var/lib),
// LocalAppData ($XDG_DATA_HOME, else ~/.local/share), ProgramFiles (/opt), CommonDocuments (/srv).
enum class SpecialFolderKind {
    Documents = 0,
    CommonAppData = 1,
    LocalAppData = 2,
    ProgramFiles = 3,
    CommonDocuments = 4,
};

// "" when the folder cannot be found (no $HOME), as the shell gives nothing then.
std::string SpecialFolderPath(SpecialFolderKind kind);

// The folder an environment variable names, without a trailing "/"; "" when unset or not
// absolute, as the XDG base directory rules ask.
std::string AbsoluteEnvironmentFolder(const char* name);
// $HOME when absolute, else the home the password database gives the user; "" when neither.
std::string HomeFolder();

}  // namespace trevolan
