/*
 * Strips Portuguese accents from UTF-8 text. It decodes only two-byte sequences and looks each
 * code point up in a fixed table of accented characters and their ASCII letters; every other byte
 * is copied as it is.
 */
#include "foundation/text/accents.h"

#include <array>
#include <utility>

namespace trevolan {

namespace {

// Each accented character and its plain letter; "º" and "ª" become "o" and "a".
constexpr std::array<std::pair<char16_t, char>, 50> kAccents = {{
    {u'á', 'a'}, {u'é', 'e'}, {u'í', 'i'}, {u'ó', 'o'}, {u'ú', 'u'}, {u'à', 'a'}, {u'è', 'e'},
    {u'ì', 'i'}, {u'ò', 'o'}, {u'ù', 'u'}, {u'â', 'a'}, {u'ê', 'e'}, {u'î', 'i'}, {u'ô', 'o'},
    {u'û', 'u'}, {u'ä', 'a'}, {u'ë', 'e'}, {u'ï', 'i'}, {u'ö', 'o'}, {u'ü', 'u'}, {u'ã', 'a'},
    {u'õ', 'o'}, {u'ñ', 'n'}, {u'ç', 'c'}, {u'Á', 'A'}, {u'É', 'E'}, {u'Í', 'I'}, {u'Ó', 'O'},
    {u'Ú', 'U'}, {u'À', 'A'}, {u'È', 'E'}, {u'Ì', 'I'}, {u'Ò', 'O'}, {u'Ù', 'U'}, {u'Â', 'A'},
    {u'Ê', 'E'}, {u'Î', 'I'}, {u'Ô', 'O'}, {u'Û', 'U'}, {u'Ä', 'A'}, {u'Ë', 'E'}, {u'Ï', 'I'},
    {u'Ö', 'O'}, {u'Ü', 'U'}, {u'Ã', 'A'}, {u'Õ', 'O'}, {u'Ñ', 'N'}, {u'Ç', 'C'}, {u'º', 'o'},
    {u'ª', 'a'},
}};

}  // namespace

std::string RemoveAcentos(std::string_view text) {
    // Every character of the table is a two-byte UTF-8 sequence, so ASCII text passes untouched.
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        // A lead byte of the form 110xxxxx starts a two-byte sequence. The bound check keeps a
        // lead byte at the very end of the text from reading past it.
        if ((lead & 0xE0) == 0xC0 && index + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[index + 1]);
            // For "ç", bytes C3 A7: (0x03 << 6) | 0x27 = 0xE7, which the table maps to 'c'.
            const char16_t codePoint = static_cast<char16_t>(((lead & 0x1F) << 6) | (next & 0x3F));
            char plain = 0;
            if ((next & 0xC0) == 0x80) {
                for (const auto& [accented, letter] : kAccents) {
                    if (accented == codePoint) plain = letter;
                }
            }
            if (plain != 0) {
                out += plain;
                index += 2;
                continue;
            }
        }
        // Any byte that does not start a known two-byte accent is copied alone, including a lead
        // byte whose follower is not a continuation byte, so malformed input passes through
        // unchanged.
        out += text[index];
        ++index;
    }
    return out;
}

}  // namespace trevolan
