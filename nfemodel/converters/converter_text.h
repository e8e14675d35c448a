#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevolan {

// Whether a value given to a converter as "a file name or the text itself" names an existing
// file. Only a value that could be a file name is looked up: text holding a line break, "|" or
// another character that file names of the layouts never hold is always content, so a record
// text can never be mistaken for a path.
bool NomeiaArquivoExistente(const std::string& aValor);

// A data file of the converters: aNome in "Conversor/" under the templates folder (which ends
// with a separator or is empty), resolved from the program folder.
// EvlxTemplateNotFoundException "Arquivo de template do conversor não encontrado: %s" when no
// file is there.
std::string ArquivoDoConversor(const std::string& aDiretorioTemplates, std::string_view aNome);

// A converter's result: the batch's notes one per line, every line ended by CR LF.
std::string TextoDoLote(const std::vector<std::string>& aLote);

}  // namespace trevolan
