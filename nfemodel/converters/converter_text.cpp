/*
 * Holds helpers for the converters: telling a file name from literal text, resolving a converter
 * data file under the templates folder, and joining a batch's notes into CR LF ended text.
 */
#include "nfemodel/converters/converter_text.h"

#include <filesystem>
#include <system_error>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {

bool NomeiaArquivoExistente(const std::string& aValor) {
    if (aValor.empty()) return false;
    // The explicit length 10 keeps the embedded NUL in the set.
    if (aValor.find_first_of(std::string("\r\n|<>\"?*\0", 10)) != std::string::npos) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(aValor, error);
}

std::string ArquivoDoConversor(const std::string& aDiretorioTemplates, std::string_view aNome) {
    const std::string arquivo =
        ResolveAppPath(aDiretorioTemplates + "Conversor\\" + std::string(aNome));
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined counts as absent.
    if (!std::filesystem::is_regular_file(arquivo, error))
        throw EvlxTemplateNotFoundException::CreateFmt(
            "Arquivo de template do conversor não encontrado: %s", {arquivo});
    return arquivo;
}

std::string TextoDoLote(const std::vector<std::string>& aLote) {
    std::string text;
    for (const std::string& note : aLote) text += note + "\r\n";
    return text;
}

}  // namespace trevolan
