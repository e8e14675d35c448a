/*
 * Strips one exact XML declaration and every CR LF pair from signed text, in a single copying
 * pass.
 */
#include "nfe/signing/signed_xml_text.h"

namespace trevolan {

std::string RemoverDeclaracaoEQuebras(std::string text) {
    static const std::string declaration = "<?xml version=\"1.0\"?>";
    // Only this exact spelling matches; a declaration with an encoding or single quotes stays.
    if (const std::size_t at = text.find(declaration); at != std::string::npos)
        text.erase(at, declaration.size());
    std::string stripped;
    stripped.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // For example, "a\r\nb\rc" becomes "ab\rc".
        if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n') {
            ++index;
            continue;
        }
        stripped += text[index];
    }
    return stripped;
}

}  // namespace trevolan
