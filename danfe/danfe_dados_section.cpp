/*
 * Turns the raw text between an element's start and end tags into that element as the XML parser
 * would serialise it, with references decoded and an optional line delimiter turned into carriage
 * returns. MarkLineBreaks rewrites the delimiter in character data only, leaving tags, comments
 * and references as written. SectionText tries ScannedSectionText, a single pass over plain
 * elements, text and references that returns nothing on anything it cannot settle, and only then
 * ParsedSectionText, which wraps, loads and serialises the value.
 */
#include "danfe/danfe_dados_section_p.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/xml/entities.h"
#include "foundation/xml/xml_document.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// ASCII letters and underscore only: a prefixed, non-ASCII or digit-led name makes the scan give
// up and leaves the value to the parser.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNameCharacter(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The XML 1.0 character ranges: tab, line feed, carriage return and everything from space up,
// except the surrogates and 0xFFFE and 0xFFFF.
bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point of a well-formed UTF-8 sequence at position, advancing it; 0 when malformed.
char32_t DecodeUtf8(std::string_view text, std::size_t& position) {
    // The lead byte gives the length and its payload bits: for "é", bytes C3 A9, the lead gives 3
    // and the continuation 0x29, so (3 << 6) | 0x29 = 0xE9. A result of 0 is never an XML
    // character, so callers reject it without a separate flag; position moves only on success.
    const auto lead = static_cast<unsigned char>(text[position]);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (position + length > text.size()) return 0;
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused: C0 80 decodes to 0, below the two-byte minimum of 0x80.
    // Surrogates and values above 0x10FFFF still decode and are left to IsXmlCharacter.
    if (code < kMinimum[length]) return 0;
    position += length;
    return code;
}

// The character of a reference the parser decodes by itself ("&lt;", "&#233;", "&#xE9;"),
// appended to out; false for anything else (named entities would need a DTD).
bool DecodeReference(std::string_view reference, std::string& out) {
    // The reference arrives without its "&" and ";"; only the five predefined names are known
    // here.
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, character] : kPredefined) {
        if (reference == name) {
            out += character;
            return true;
        }
    }
    if (reference.size() < 2 || reference.front() != '#') return false;
    // Only a lowercase x marks hexadecimal: in "#X41" the X is a bad digit, so the reference fails
    // and the parser decides. "#x41" gives 4 * 16 + 1 = 65, the same "A" as "#65".
    const bool hexadecimal = reference[1] == 'x';
    const std::string_view digits = reference.substr(hexadecimal ? 2 : 1);
    // At most 8 digits keeps the accumulated value within char32_t: 0xFFFFFFFF or 99999999 at
    // most.
    if (digits.empty() || digits.size() > 8) return false;
    char32_t code = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hexadecimal && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hexadecimal && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        code = code * (hexadecimal ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (!IsXmlCharacter(code)) return false;
    AppendUtf8(out, code);
    return true;
}

// Where the markup (tag, comment, processing instruction) that starts at position ends.
std::size_t MarkupEnd(std::string_view value, std::size_t position) {
    // An unclosed comment or instruction ends at the end of the text, so the caller copies the
    // rest unchanged. CDATA never reaches this, since MarkLineBreaks handles it first.
    const auto after = [&](std::string_view close) {
        const std::size_t found = value.find(close, position + 1);
        return found == std::string_view::npos ? value.size() : found + close.size();
    };
    if (value.substr(position, 4) == "<!--") return after("-->");
    if (value.substr(position, 2) == "<?") return after("?>");
    // A ">" inside a quoted attribute value does not end the tag.
    char quote = 0;
    for (std::size_t at = position + 1; at < value.size(); ++at) {
        const char c = value[at];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at + 1;
        }
    }
    return value.size();
}

}  // namespace

// Without a delimiter, or when it never occurs, the result is an unchanged copy and nothing is
// scanned.
std::string MarkLineBreaks(std::string_view value, std::string_view delimiter,
                           std::span<const std::string_view> elements) {
    if (delimiter.empty() || value.find(delimiter) == std::string_view::npos) {
        return std::string(value);
    }
    constexpr std::string_view kCdataStart = "<![CDATA[";
    constexpr std::string_view kCdataEnd = "]]>";
    std::string marked;
    marked.reserve(value.size());
    // The open elements, and how many of them are elements whose text breaks.
    std::vector<std::string_view> open;
    std::size_t breaking = 0;
    const auto breaks = [&](std::string_view name) {
        return std::find(elements.begin(), elements.end(), name) != elements.end();
    };
    // An empty element list means every piece of character data breaks; otherwise only text with a
    // listed element open somewhere above it does.
    const auto inBreakingText = [&] { return elements.empty() || breaking > 0; };
    std::size_t position = 0;
    while (position < value.size()) {
        const char c = value[position];
        if (c == '<' && value.substr(position, kCdataStart.size()) == kCdataStart) {
            const std::size_t start = position + kCdataStart.size();
            const std::size_t close = std::min(value.find(kCdataEnd, start), value.size());
            const std::string_view text = value.substr(start, close - start);
            // With "|", "<![CDATA[a|b]]>" becomes "<![CDATA[a]]>&#xD;<![CDATA[b]]>"; an unclosed
            // CDATA runs to the end and gets no "]]>".
            marked.append(kCdataStart);
            // Inside CDATA a reference is plain text: the section is closed around the break.
            marked.append(inBreakingText() ? ReplaceAll(text, delimiter, "]]>&#xD;<![CDATA[")
                                           : std::string(text));
            if (close < value.size()) marked.append(kCdataEnd);
            position = std::min(close + kCdataEnd.size(), value.size());
        } else if (c == '<') {
            const std::size_t end = MarkupEnd(value, position);
            const std::string_view tag = value.substr(position, end - position);
            marked.append(tag);
            position = end;
            if (elements.empty() || tag.size() < 3 || tag[1] == '!' || tag[1] == '?') continue;
            const bool closing = tag[1] == '/';
            const std::size_t nameStart = closing ? 2 : 1;
            // The name ends at the first blank, slash or ">": "<xProd a='1'>" gives xProd.
            const std::size_t nameEnd =
                std::min(tag.find_first_of(" \t\r\n/>", nameStart), tag.size());
            const std::string_view name = tag.substr(nameStart, nameEnd - nameStart);
            if (closing) {
                // A closing tag pops the innermost open element without comparing names; one with
                // nothing open is ignored, and "<a/>" is never pushed.
                if (open.empty()) continue;
                if (breaks(open.back())) --breaking;
                open.pop_back();
            } else if (!tag.ends_with("/>")) {
                open.push_back(name);
                if (breaks(name)) ++breaking;
            }
        } else if (c == '&') {
            // A reference is one character of the text: no delimiter is matched inside it.
            const std::size_t semicolon = value.find(';', position);
            const std::size_t end =
                semicolon == std::string_view::npos ? value.size() : semicolon + 1;
            marked.append(value.substr(position, end - position));
            position = end;
        } else {
            // A run of text up to the next "<" or "&": with "|", "A|B" becomes "A&#xD;B".
            const std::size_t end = std::min(value.find_first_of("<&", position), value.size());
            const std::string_view text = value.substr(position, end - position);
            if (inBreakingText()) {
                marked.append(ReplaceAll(text, delimiter, "&#xD;"));
            } else {
                marked.append(text);
            }
            position = end;
        }
    }
    return marked;
}

std::string ParsedSectionText(std::string_view tag, std::string_view value,
                              std::string_view lineDelimiter) {
    std::string wrapped;
    wrapped.reserve(value.size() + 2 * tag.size() + 5);
    wrapped.append("<").append(tag).append(">").append(MarkLineBreaks(value, lineDelimiter));
    wrapped.append("</").append(tag).append(">");

    TvlxCustomXML section;
    section.SetMarkup(Markup::ContentOnly);
    // A value that does not parse as element content, such as one with an unbalanced tag, gives an
    // empty string.
    if (!section.LoadXml(wrapped)) return "";
    std::string result = section.DocumentElement().Xml();
    // The serialisation includes the wrapper tags; decoding its references leaves plain
    // characters, as in the scan's output.
    TvlxEscUn::unescape(result);
    return result;
}

std::optional<std::string> ScannedSectionText(std::string_view tag, std::string_view rawValue,
                                              std::string_view lineDelimiter) {
    // An empty value gives the self-closed form, as the parser prints an empty element.
    if (rawValue.empty()) return "<" + std::string(tag) + "/>";
    // Marked in a copy only when there is a delimiter to mark.
    std::string marked;
    std::string_view value = rawValue;
    // With no delimiter present, value views rawValue and nothing is copied; otherwise it views
    // marked, which outlives the names that open keeps as views into it.
    if (!lineDelimiter.empty() && rawValue.find(lineDelimiter) != std::string_view::npos) {
        marked = MarkLineBreaks(rawValue, lineDelimiter);
        value = marked;
    }
    std::string result;
    result.reserve(value.size() + 2 * tag.size() + 5);
    result.append("<").append(tag).append(">");

    std::vector<std::string_view> open;
    std::string text;        // the character data since the last tag, decoded
    bool onlyBlanks = true;  // and written with nothing but raw blanks
    // Text is held back until the next tag so a blank-only run is judged whole; a false result
    // ends the whole scan with nothing.
    const auto flushText = [&]() -> bool {
        if (text.empty()) return true;
        // The parser drops blank-only text between tags in some places and keeps it in others.
        if (onlyBlanks) return false;
        result += text;
        text.clear();
        onlyBlanks = true;
        return true;
    };

    std::size_t position = 0;
    while (position < value.size()) {
        const char c = value[position];
        if (c == '<') {
            if (!flushText()) return std::nullopt;
            // Anything after "<" other than "/" must start a name, so comments, instructions and
            // CDATA fail at the name check.
            const bool closing = position + 1 < value.size() && value[position + 1] == '/';
            const std::size_t nameStart = position + (closing ? 2 : 1);
            std::size_t nameEnd = nameStart;
            if (nameEnd >= value.size() || !IsNameStart(value[nameEnd])) return std::nullopt;
            while (nameEnd < value.size() && IsNameCharacter(value[nameEnd])) ++nameEnd;
            const std::string_view name = value.substr(nameStart, nameEnd - nameStart);
            if (closing) {
                // A closing tag must be exactly "</name>" and close the innermost open element:
                // "<a><b></a>" fails.
                if (nameEnd >= value.size() || value[nameEnd] != '>') return std::nullopt;
                if (open.empty() || open.back() != name) return std::nullopt;
                open.pop_back();
                result.append("</").append(name).append(">");
                position = nameEnd + 1;
                continue;
            }
            // "<name/>" is copied as is, while "<name />" or an attribute fails below because the
            // byte after the name is not ">".
            if (value.substr(nameEnd, 2) == "/>") {
                result.append("<").append(name).append("/>");
                position = nameEnd + 2;
                continue;
            }
            if (nameEnd >= value.size() || value[nameEnd] != '>') return std::nullopt;
            // "<a></a>" comes back from the parser as "<a/>".
            const std::size_t after = nameEnd + 1;
            if (value.substr(after, 2) == "</" && value.substr(after + 2, name.size()) == name &&
                value.substr(after + 2 + name.size(), 1) == ">") {
                result.append("<").append(name).append("/>");
                // This skips "</", the name and ">": for "<a></a>" position moves to after + 4.
                position = after + 3 + name.size();
                continue;
            }
            result.append("<").append(name).append(">");
            open.push_back(name);
            position = after;
        } else if (c == '&') {
            // The reference is decoded into text: "&amp;" adds a raw "&". Any reference counts as
            // non-blank, so "&#32;" alone between tags is kept.
            const std::size_t semicolon = value.find(';', position);
            if (semicolon == std::string_view::npos) return std::nullopt;
            if (!DecodeReference(value.substr(position + 1, semicolon - position - 1), text)) {
                return std::nullopt;
            }
            onlyBlanks = false;
            position = semicolon + 1;
        } else {
            // The whole run of character data up to the next markup or reference at once. A raw
            // carriage return is a line end the parser rewrites; "]]>" may not stand in text.
            const std::size_t start = position;
            while (position < value.size() && value[position] != '<' && value[position] != '&') {
                const auto byte = static_cast<unsigned char>(value[position]);
                // A non-ASCII byte starts a UTF-8 sequence that must decode to an XML character;
                // DecodeUtf8 moves position past it.
                if (byte >= 0x80) {
                    if (!IsXmlCharacter(DecodeUtf8(value, position))) return std::nullopt;
                    onlyBlanks = false;
                    continue;
                }
                if (byte == '\r' || !IsXmlCharacter(byte)) return std::nullopt;
                if (byte == '>' && position >= 2 && value.substr(position - 2, 2) == "]]") {
                    return std::nullopt;
                }
                if (!IsBlank(value[position])) onlyBlanks = false;
                ++position;
            }
            text.append(value.substr(start, position - start));
        }
    }
    // Pending text is flushed and every opened element must be closed: a value that leaves "<a>"
    // open gives nothing.
    if (!flushText() || !open.empty()) return std::nullopt;
    result.append("</").append(tag).append(">");
    return result;
}

std::string SectionText(std::string_view tag, std::string_view value,
                        std::string_view lineDelimiter) {
    // Any value the scan cannot settle, such as one with an attribute, goes through the parser
    // instead.
    if (std::optional<std::string> scanned = ScannedSectionText(tag, value, lineDelimiter)) {
        return std::move(*scanned);
    }
    return ParsedSectionText(tag, value, lineDelimiter);
}

}  // namespace trevolan
