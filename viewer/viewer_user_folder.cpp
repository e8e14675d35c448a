/*
 * Builds the per-user folder path from the system's local data folder. Creates the folder on
 * demand, turning FolderNotMade into a plain Exception that carries the folder and the reason.
 */
#include "viewer/viewer_user_folder.h"

#include "platform/exception.h"
#include "platform/special_folders.h"
#include "platform/write_path.h"

namespace trevolan {

std::string ViewerUserFolder() {
    std::string data = SpecialFolderPath(SpecialFolderKind::LocalAppData);
    // The empty result leaves the settings and recent-files list unwritten.
    if (data.empty()) return {};
    return data + "/Korvalis/Ruvadidaru de Danfe/";
}

void CreateViewerUserFolder(const std::string& folder) {
    try {
        WritePath::MakeFolder(folder, kOrdinaryFolderMode, MissingParents::Make);
    } catch (const FolderNotMade& failure) {
        throw Exception("Não foi possível criar a pasta " + folder + ": " + failure.Reason());
    }
}

}  // namespace trevolan
