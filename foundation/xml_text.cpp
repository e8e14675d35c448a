/*
 * Escapes text for XML while leaving references that are already well formed untouched, so text
 * that was escaped once is not escaped again. XmlReferenceLength measures a numeric character
 * reference or one of the five predefined entities at the start of the text. EscapeXmlText copies
 * the text character by character and asks it at each '&' whether to copy a whole reference or
 * write "&amp;".
 */
#include "foundation/xml_text.h"

#include <array>

namespace trevolan {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::size_t XmlReferenceLength(std::string_view text) {
    // No reference fits in fewer than three characters, and anything that does not start with '&'
    // is not one.
    if (text.size() < 3 || text[0] != '&') return 0;
    if (text[1] == '#') {
        std::size_t position = 2;
        // Only a lowercase 'x' marks hex. With "&#X41;" the 'X' is not a decimal digit, so the
        // length is 0 and the '&' gets escaped.
        const bool hex = position < text.size() && text[position] == 'x';
        if (hex) ++position;
        const std::size_t firstDigit = position;
        while (position < text.size() &&
               (hex ? IsHexDigit(text[position]) : IsDecimalDigit(text[position])))
            ++position;
        // Example: "&#x41;" moves position from 2 to 3 for the 'x', then past '4' and '1' to 5,
        // finds ';' and returns 6. "&#;" has no digits and returns 0.
        if (position == firstDigit || position >= text.size() || text[position] != ';') return 0;
        return position + 1;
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
                    // One short of the length, because the loop's own increment adds the last
                    // step. With "&lt;" at index 0, index becomes 3 and then 4.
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
                // A double quote only needs escaping inside an attribute value; in element text it
                // is kept as it is.
                out += attributeValue ? "&quot;" : "\"";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace trevolan
