#pragma once

#include <string>
#include <vector>

namespace trevolan {

// Whether a value given to a converter as "a file name or the text itself" names an existing
// file. Only a value that could be a file name is looked up: text holding a line break, "|" or
// another character that file names of the layouts never hold is always content, so a record
// text can never be mistaken for a path.
bool NomeiaArquivoExistente(const std::string& aValor);

// A converter's result: the batch's notes one per line, every line ended by CR LF.
std::string TextoDoLote(const std::vector<std::string>& aLote);

}  // namespace trevolan
