#pragma once

#include <string>

namespace trevolan {

// The program folder, with a trailing "/". Raises EvlxDirNotFoundException
// "Não foi possível encontrar o Diretório Atual: %s" when that folder no longer exists.
std::string GetAppDir();

// Appends "/" to a path that is not empty and does not end with "/" or "\\".
void IncludeBackslash(std::string& path);

// A name that is not absolute (a Windows drive or network path counts as absolute; a single
// leading "\" does not) is taken from the program folder. "\" becomes "/", and an existing file
// or folder is found whatever the letter case of its name.
std::string ExpandAppFileName(const std::string& fileName);

// For a relative name: the file or folder under the program folder when it exists, else the
// file under the executable's own folder when it exists, else the name unchanged ("\" turned
// into "/", a leading one dropped so that the name stays relative). An absolute name stays as
// it is. A result that is an existing folder ends with "/". Letter case is ignored when looking
// names up.
std::string ResolveAppPath(const std::string& name);

}  // namespace trevolan
