#pragma once

#include <string>

namespace trevolan {

// The viewer's folder of per-user files (settings and the recent-files list): the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share) followed by "/Korvalis/Ruvadidaru de Danfe/",
// with a trailing "/". "" when the system gives no data folder (no home folder).
std::string ViewerUserFolder();

// Creates the folder and its parents when missing. Raises Exception naming the folder and the
// system's reason when it cannot.
void CreateViewerUserFolder(const std::string& folder);

}  // namespace trevolan
