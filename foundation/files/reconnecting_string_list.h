#pragma once

#include <string>

#include "platform/string_list.h"

namespace trevolan {

// A string list whose files may lie in a network folder: before every load and save it makes
// sure that the configured network folder is reachable (ReconnectNetworkDrive), and raises
// what that raises.
class TvlxStringList : public StringList {
public:
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
};

}  // namespace trevolan
