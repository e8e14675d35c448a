/*
 * Converts manual versions to and from their text, maps schema package versions onto the manual
 * they belong to, and cuts a manual-version folder off a path. The text conversions are exact
 * inverses for the three known values, and StrToVersaoManual and VersaoEsquemaParaManual raise
 * EvlxNFeVersaoManualException for anything outside their tables.
 */
#include "foundation/nfe_versions.h"

#include <algorithm>

#include "foundation/app_paths.h"
#include "foundation/exceptions.h"

namespace trevolan {
namespace {

// The folder names are ASCII, so comparing ASCII letters without case is what an upper-cased
// search would find, and the index holds for the original text.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle) {
    // Only A to Z are folded, so bytes outside ASCII must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [&](char a, char b) { return lower(a) == lower(b); });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

std::string VersaoManualToStr(TVersaoManual versao) {
    switch (versao) {
        case TVersaoManual::vm202a:
            return "2.0.2a";
        case TVersaoManual::vm30:
            return "3.0";
        case TVersaoManual::vm40:
            return "4.0";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "";
}

TVersaoManual StrToVersaoManual(std::string_view texto) {
    if (texto == "2.0.2a") return TVersaoManual::vm202a;
    if (texto == "3.0") return TVersaoManual::vm30;
    if (texto == "4.0") return TVersaoManual::vm40;
    // The match is exact and case-sensitive: "4.00" or "v4.0" are refused.
    throw EvlxNFeVersaoManualException::CreateFmt(
        "Versão do Manual informada: %s não é suportada. \rUtilize: 2.0.2a, 3.0 ou 4.0", {texto});
}

TVersaoManual VersaoEsquemaParaManual(TVersaoEsquema versao) {
    switch (versao) {
        case TVersaoEsquema::pl_005a:
        case TVersaoEsquema::pl_005b:
        case TVersaoEsquema::pl_005c:
        case TVersaoEsquema::pl_005d:
        case TVersaoEsquema::pl_005f:
            return TVersaoManual::vm30;
        case TVersaoEsquema::pl_006e:
        case TVersaoEsquema::pl_006f:
        case TVersaoEsquema::pl_006g:
        case TVersaoEsquema::pl_006i:
        case TVersaoEsquema::pl_006j:
            return TVersaoManual::vm40;
    }
    throw EvlxNFeVersaoManualException(
        "A Versão de Esquema não está referenciada a nenhuma versão de Manual de Integração.");
}

void RemoveDiretorioVersaoManual(std::string& path) {
    // Paths from configuration files may still use "\\".
    const auto find = [&path](const char* slashed, const char* backslashed) {
        // npos is the largest size_t, so min keeps whichever spelling occurs first and stays npos
        // only when neither does.
        return std::min(FindIgnoringCase(path, slashed), FindIgnoringCase(path, backslashed));
    };
    auto position = find("/VM30", "\\VM30");
    if (position == std::string::npos) position = find("/VM40", "\\VM40");
    // Everything from the separator on is dropped: "/app/Schemas/VM30/" becomes "/app/Schemas",
    // and IncludeBackslash then restores a trailing separator. VM40 is looked for only when VM30
    // is absent.
    if (position != std::string::npos) path.erase(position);
    IncludeBackslash(path);
}

}  // namespace trevolan
