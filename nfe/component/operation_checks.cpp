/*
 * Parameter checks shared by the NFe operations; each raises EvlxNFeCheckParams with the offending
 * text placed into the message.
 */
#include "nfe/component/operation_checks_p.h"

#include "foundation/text/accents.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {

void RecusarAcentos(const std::string& text, const char* message) {
    if (RemoveAcentos(text) != text) throw EvlxNFeCheckParams::CreateFmt(message, {text});
}

void RecusarSeparadorDePasta(const std::string& id) {
    // Both separators are refused on every platform: "a/b" and "a\b" both throw.
    if (id.find_first_of("/\\") != std::string::npos)
        throw EvlxNFeCheckParams::CreateFmt(
            "O identificador %s não pode conter separadores de pasta.", {id});
}

}  // namespace trevolan
