/*
 * Checks a folder kind before the platform lookup. Folder browsing goes through the current
 * user-interface service.
 */
#include "foundation/files/special_folder.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/convert.h"
#include "platform/special_folders.h"
#include "platform/user_interface.h"

namespace trevolan {

std::string GetSpecialFolder(int kind) {
    // Checked before the cast, so only 0 to 4 reach SpecialFolderKind. For example, 5 raises
    // "Valor inesperado 5. Utilize: 0,1,2,3 ou 4".
    if (kind < 0 || kind > 4)
        throw EvlxException::CreateFmt("Valor inesperado %s. Utilize: %s",
                                       {IntToStr(kind), "0,1,2,3 ou 4"});
    return SpecialFolderPath(static_cast<SpecialFolderKind>(kind));
}

std::string BrowseForFolder(const std::string& title) {
    return CurrentUserInterface().AskFolder(title).value_or(std::string());
}

}  // namespace trevolan
