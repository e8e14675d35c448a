#pragma once

#include <string>
#include <string_view>

namespace trevolan {

// Turns every "\" into "/".
std::string NormalizeSeparators(std::string_view path);
// Appends "/" unless the path already ends in one ("" stays "").
std::string IncludeTrailingSeparator(std::string_view path);
// True for a path given as text that names its own root: one starting with "/", with "\\"
// (a network path) or with a drive letter ("C:\", a leftover of a Windows configuration that
// simply will not exist). A path starting with a single "\" is relative to the program folder.
bool IsAbsolutePath(std::string_view path);

// The path as the system takes it for reading, made absolute: one starting with "/" comes back
// unchanged, any other (path must already use "/") with the current folder in front, so that a
// name checked now still names the same file after the current folder changes. Raises Exception
// "Não foi possível abrir o arquivo "<path>". <reason>" when the current folder has no name
// (it was removed).
std::string AbsoluteFromCurrentFolder(std::string_view path);

// Maps a path given as text (configuration, parameters, templates) onto this system:
// separators become "/", a relative path or one starting with a single "\" is taken from
// ProgramFolder(), and when the exact name does not exist the existing file or folder whose
// components match ignoring case is returned. A path that exists under no spelling comes back
// mapped but with its spelling unchanged, ready to be created. Never changes the current folder.
std::string ResolvePath(std::string_view path);

// How a lookup takes a name it cannot examine: a folder this user may not enter or list, a loop
// of links, an I/O error. Only what the system reports as absent (ENOENT, ENOTDIR) is missing.
enum class UnexaminedName {
    CountsAsMissing,
    // Exception "Não foi possível abrir o arquivo "<path>". <reason>", for a name that must not
    // be taken for a missing one (another file would then be read in its place).
    Raises,
};

// Finds an existing file or folder whose components match path's ignoring letter case (the exact
// spelling first, at every component). Returns "" when none exists. path must already use "/".
std::string FindPathIgnoringCase(std::string_view path,
                                 UnexaminedName unexamined = UnexaminedName::CountsAsMissing);

// The part after the last "/" and the part up to and including it.
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);

}  // namespace trevolan
