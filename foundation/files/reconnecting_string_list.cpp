/*
 * Every load and save first calls ReconnectNetworkDrive, which rereads the configuration and may
 * wait or raise before the file is touched.
 */
#include "foundation/files/reconnecting_string_list.h"

#include "foundation/files/network_folder.h"

namespace trevolan {

void TvlxStringList::LoadFromFile(const std::string& FileName) {
    ReconnectNetworkDrive();
    StringList::LoadFromFile(FileName);
}

void TvlxStringList::SaveToFile(const std::string& FileName) const {
    ReconnectNetworkDrive();
    StringList::SaveToFile(FileName);
}

}  // namespace trevolan
