/*
 * Holds two converter helpers: one tells whether a value names an existing regular file, and the
 * other joins a batch's notes into text.
 */
#include "nfemodel/converter_text.h"

#include <filesystem>
#include <system_error>

namespace trevolan {

bool NomeiaArquivoExistente(const std::string& aValor) {
    if (aValor.empty()) return false;
    // The explicit length 10 keeps the trailing NUL in the character set.
    if (aValor.find_first_of(std::string("\r\n|<>\"?*\0", 10)) != std::string::npos) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(aValor, error);
}

std::string TextoDoLote(const std::vector<std::string>& aLote) {
    std::string text;
    for (const std::string& note : aLote) text += note + "\r\n";
    return text;
}

}  // namespace trevolan
