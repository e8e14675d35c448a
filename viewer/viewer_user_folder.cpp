#include "viewer/viewer_user_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/exception.h"
#include "platform/special_folders.h"

namespace trevolan {

std::string ViewerUserFolder() {
    std::string data = SpecialFolderPath(SpecialFolderKind::LocalAppData);
    if (data.empty()) return {};
    return data + "/Korvalis/Ruvadidaru de Danfe/";
}

void CreateViewerUserFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw Exception("Não foi possível criar a pasta " + folder + ": " + error.message());
}

}  // namespace trevolan
