#pragma once

#include <string>

namespace trevolan {

// The folder of a kind, without a trailing "/": 0 the user's documents, 1 the machine-wide
// application data, 2 the user's application data, 3 the programs, 4 the shared documents;
// "" when the system cannot give it. Any other kind raises EvlxException
// "Valor inesperado %s. Utilize: %s".
std::string GetSpecialFolder(int kind);

// Asks the user for a folder through the user-interface services; "" when cancelled.
std::string BrowseForFolder(const std::string& title);

}  // namespace trevolan
