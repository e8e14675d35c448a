#pragma once

#include <string>

namespace trevolan {

// EvlxNFeCheckParams with the message (its %s filled with text) when text holds a letter that
// accent removal would change.
void RecusarAcentos(const std::string& text, const char* message);

// EvlxNFeCheckParams when a value that names a log or pending-work file holds a folder
// separator, which would put the file outside its folder.
void RecusarSeparadorDePasta(const std::string& id);

}  // namespace trevolan
