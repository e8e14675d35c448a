#include "foundation/xml/xml_text.h"

#include <array>

namespace trevolan {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

unsigned HexValue(char c) {
    if (IsDecimalDigit(c)) return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters an XML 1.0 document may hold at all, written out or as a reference.
bool IsXmlChar(unsigned long code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// U+FFFE and U+FFFF, in UTF-8: no XML document may hold them, not even as references.
bool StartsWithNonCharacter(std::string_view text) {
    return text.starts_with("\xEF\xBF\xBE") || text.starts_with("\xEF\xBF\xBF");
}

}  // namespace

std::size_t XmlReferenceLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '&') return 0;
    if (text[1] == '#') {
        std::size_t position = 2;
        const bool hex = position < text.size() && text[position] == 'x';
        if (hex) ++position;
        const std::size_t firstDigit = position;
        unsigned long code = 0;
        while (position < text.size() &&
               (hex ? IsHexDigit(text[position]) : IsDecimalDigit(text[position]))) {
            // Past the last character the value only grows; capping it keeps it from wrapping.
            if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + HexValue(text[position]);
            ++position;
        }
        if (position == firstDigit || position >= text.size() || text[position] != ';') return 0;
        // "&#0;" or "&#xD800;" is no character a document may hold, so it is text, not markup.
        return IsXmlChar(code) ? position + 1 : 0;
    }
    static constexpr std::array<std::string_view, 5> kPredefined = {"&amp;", "&lt;", "&gt;",
                                                                    "&quot;", "&apos;"};
    for (const std::string_view entity : kPredefined)
        if (text.starts_with(entity)) return entity.size();
    return 0;
}

std::string EscapeXmlText(std::string_view text, bool attributeValue) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        switch (c) {
            case '&':
                if (const std::size_t length = XmlReferenceLength(text.substr(index))) {
                    out.append(text.substr(index, length));
                    index += length - 1;
                } else {
                    out += "&amp;";
                }
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attributeValue ? "&quot;" : "\"";
                break;
            default:
                if (StartsWithNonCharacter(text.substr(index))) {
                    index += 2;
                    break;
                }
                // Control characters other than tab and line breaks cannot be written in XML.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                    out += c;
        }
    }
    return out;
}

}  // namespace trevolan
