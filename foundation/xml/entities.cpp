/*
 * Converts between UTF-8 text and XML character references. escape walks the text as UTF-16 units
 * and joins surrogate pairs into code points. It writes only ASCII: decimal references for
 * non-ASCII characters, numeric references for named Latin-1 entities, and "&amp;" for other
 * ampersands. unescape scans the UTF-8 bytes from each "&" to the next ";" and puts the decoded
 * character in place of the span, or drops it. Both use Lookup over the two name tables, which
 * takes the full "&name;" with its delimiters.
 */
#include "foundation/xml/entities.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "foundation/xml/xml_text.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// The Latin-1 names of HTML 4: the letters from 192 to 254 (215 and 247 are no letters) plus
// "reg" and "copy". Names are case-sensitive.
constexpr std::array<std::pair<std::string_view, char32_t>, 63> kLatin1Names = {{
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195}, {"Auml", 196},
    {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201},
    {"Ecirc", 202},  {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},
    {"Iuml", 207},   {"ETH", 208},    {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211},
    {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},   {"Oslash", 216}, {"Ugrave", 217},
    {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},   {"Yacute", 221}, {"THORN", 222},
    {"szlig", 223},  {"agrave", 224}, {"aacute", 225}, {"acirc", 226},  {"atilde", 227},
    {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231}, {"egrave", 232},
    {"eacute", 233}, {"ecirc", 234},  {"euml", 235},   {"igrave", 236}, {"iacute", 237},
    {"icirc", 238},  {"iuml", 239},   {"eth", 240},    {"ntilde", 241}, {"ograve", 242},
    {"oacute", 243}, {"ocirc", 244},  {"otilde", 245}, {"ouml", 246},   {"oslash", 248},
    {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},  {"uuml", 252},   {"yacute", 253},
    {"thorn", 254},  {"reg", 174},    {"copy", 169},
}};

// The entities every XML reader knows; escaping keeps them and unescaping decodes them.
constexpr std::array<std::pair<std::string_view, char32_t>, 5> kPredefinedNames = {{
    {"lt", '<'},
    {"gt", '>'},
    {"amp", '&'},
    {"quot", '"'},
    {"apos", '\''},
}};

// U+FFFD, which unescape writes for a numeric reference to 0, to a surrogate or past U+10FFFF.
constexpr char32_t kReplacement = 0xFFFD;

// The code of "&name;" in the table, or 0.
template <std::size_t N>
char32_t Lookup(const std::array<std::pair<std::string_view, char32_t>, N>& table,
                std::string_view candidate) {
    // "&x;" is the shortest possible candidate. 0 means no match, which works because no table
    // holds code 0.
    if (candidate.size() < 3 || candidate.front() != '&' || candidate.back() != ';') return 0;
    const std::string_view name = candidate.substr(1, candidate.size() - 2);
    for (const auto& [entry, code] : table) {
        if (entry == name) return code;
    }
    return 0;
}

void AppendReference(std::string& out, char32_t codePoint) {
    out += "&#";
    // The code point is written as a decimal number: U+00E9 gives "&#233;".
    out += std::to_string(static_cast<unsigned long>(codePoint));
    out += ';';
}

// The text from the "&" at offset through the next ";" ("" when no ";" follows).
std::string Candidate(std::u16string_view text, std::size_t offset) {
    const std::size_t semicolon = text.find(u';', offset);
    if (semicolon == std::u16string_view::npos) return "";
    // The result keeps both "&" and ";", so "a & b;" at the "&" gives "& b;".
    return Utf16ToUtf8(text.substr(offset, semicolon - offset + 1));
}

}  // namespace

void TvlxEscUn::escape(std::string& text) {
    const std::u16string wide = Utf8ToUtf16(text);
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < wide.size()) {
        const char16_t unit = wide[index];
        if (unit >= 0x80) {
            char32_t codePoint = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < wide.size() &&
                wide[index + 1] >= 0xDC00 && wide[index + 1] <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
                // "&#128512;".
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (wide[index + 1] - 0xDC00);
                // Steps over the low surrogate; the increment below steps over the high one.
                ++index;
            }
            AppendReference(out, codePoint);
            ++index;
            continue;
        }
        if (unit == u'&') {
            const std::string candidate = Candidate(wide, index);
            // A numeric reference stays only when it is well formed; "P&#D" is text.
            const bool numericReference = candidate.size() > 2 && candidate[1] == '#' &&
                                          XmlReferenceLength(candidate) == candidate.size();
            // Only the "&" is written here; the rest of the kept reference is ASCII and is copied
            // one unit at a time by the next passes.
            if (numericReference || Lookup(kPredefinedNames, candidate) != 0) {
                out += '&';
            } else if (const char32_t code = Lookup(kLatin1Names, candidate); code != 0) {
                AppendReference(out, code);
                // Skips the whole "&name;". Table names are ASCII, so its UTF-8 byte count equals
                // its UTF-16 unit count.
                index += candidate.size();
                continue;
            } else {
                out += "&amp;";
            }
            ++index;
            continue;
        }
        // Units below 0x80 are ASCII, so this cast keeps them exact.
        out += static_cast<char>(unit);
        ++index;
    }
    text = std::move(out);
}

void TvlxEscUn::unescape(std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (true) {
        const std::size_t ampersand = text.find('&', position);
        if (ampersand == std::string::npos) break;
        // Copies the text between the previous reference and this "&" unchanged.
        out.append(text, position, ampersand - position);
        const std::size_t semicolon = text.find(';', ampersand);
        // An "&" that no ";" follows opens no reference: the rest stays as it is.
        if (semicolon == std::string::npos) {
            // Resuming at the "&" makes the final append keep the "&" and everything after it.
            position = ampersand;
            break;
        }
        const std::string_view candidate(text.data() + ampersand, semicolon - ampersand + 1);
        // nbsp is in neither table and becomes a plain blank, not U+00A0.
        if (candidate == "&nbsp;") {
            out += ' ';
        } else if (char32_t code = Lookup(kPredefinedNames, candidate); code != 0) {
            AppendUtf8(out, code);
        } else if (code = Lookup(kLatin1Names, candidate); code != 0) {
            AppendUtf8(out, code);
        } else if (candidate.size() > 1 && candidate[1] == '#') {
            // Strips "&#" and ";": "&#233;" passes "233" to StrToInt64.
            const std::int64_t number = StrToInt64(candidate.substr(2, candidate.size() - 3));
            const bool valid =
                number > 0 && number <= 0x10FFFF && (number < 0xD800 || number > 0xDFFF);
            AppendUtf8(out, valid ? static_cast<char32_t>(number) : kReplacement);
        }
        // A candidate that matches no branch writes nothing and is dropped; scanning resumes after
        // its ";".
        position = semicolon + 1;
    }
    // Appends what follows the last reference, or the unmatched "&" and the text after it.
    out.append(text, position, std::string::npos);
    text = std::move(out);
}

}  // namespace trevolan
