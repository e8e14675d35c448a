/*
 * Converts between manual versions, their text names and the schema versions tied to them, and
 * strips a manual-version folder from a path. An unmatched text or schema raises
 * EvlxNFeVersaoManualException, while an out-of-range manual value yields "".
 * RemoveDiretorioVersaoManual uses FindFolder to find a VM30 or VM40 component in any case and
 * either separator style.
 */
#include "foundation/nfe/nfe_versions.h"

#include <cctype>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {

std::string VersaoManualToStr(TVersaoManual versao) {
    switch (versao) {
        case TVersaoManual::vm202a:
            return "2.0.2a";
        case TVersaoManual::vm30:
            return "3.0";
        case TVersaoManual::vm40:
            return "4.0";
    }
    // This is reached only for a value outside the three enumerators, such as one cast from an
    // integer.
    return "";
}

TVersaoManual StrToVersaoManual(std::string_view texto) {
    // Matching is exact and case-sensitive, so " 4.0" or "4.00" raise.
    if (texto == "2.0.2a") return TVersaoManual::vm202a;
    if (texto == "3.0") return TVersaoManual::vm30;
    if (texto == "4.0") return TVersaoManual::vm40;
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

namespace {

// The position of the separator before the first path component named folder (ASCII letters in
// any case), npos when there is none; a longer name such as "vm40-dados" does not count.
std::size_t FindFolder(const std::string& path, std::string_view folder) {
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    // The bound leaves room for the separator and the whole name after it. Path bytes are
    // uppercased before comparing, so folder must be passed in uppercase.
    for (std::size_t position = 0; position + folder.size() < path.size(); ++position) {
        if (!isSeparator(path[position])) continue;
        const std::size_t end = position + 1 + folder.size();
        bool same = true;
        for (std::size_t index = 0; index < folder.size() && same; ++index)
            same = std::toupper(static_cast<unsigned char>(path[position + 1 + index])) ==
                   folder[index];
        if (same && (end == path.size() || isSeparator(path[end]))) return position;
    }
    return std::string::npos;
}

}  // namespace

void RemoveDiretorioVersaoManual(std::string& path) {
    // Paths from configuration files may still use "\\".
    auto position = FindFolder(path, "VM30");
    // VM40 is sought only when the path has no VM30 component.
    if (position == std::string::npos) position = FindFolder(path, "VM40");
    // Erasing from the separator cuts the folder and everything after it: "C:\dados\VM40\xml"
    // becomes "C:\dados".
    if (position != std::string::npos) path.erase(position);
    // This runs whether or not a folder was removed.
    IncludeBackslash(path);
}

}  // namespace trevolan
