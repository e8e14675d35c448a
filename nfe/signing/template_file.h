#pragma once

#include <string>

namespace trevolan {

// The text of a request template without accents (templates go out as plain ASCII);
// EvlxTemplateNotFoundException "Arquivo de template não encontrado: <path>" when the file does
// not exist.
std::string LoadTemplateFile(const std::string& path);

}  // namespace trevolan
