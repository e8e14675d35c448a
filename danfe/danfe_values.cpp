/*
 * Turns XML text into what the DANFE prints and back: numbers in the decimal-comma form, due
 * dates, the additional information split into box and continuation, and text stripped of its XML
 * declarations. Separators are written and read by hand and numbers go through to_chars and
 * from_chars, so no locale takes part. Grouping and column limits count UTF-8 characters, not
 * bytes.
 */
#include "danfe/danfe_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "foundation/xml/entities.h"
#include "foundation/xml/tag_value.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: masking with 0xC0 keeps the two top bits, e.g.
// 0xA9 & 0xC0 = 0x80.
bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

bool IsXmlBlank(char character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// The first "<?xml" at or after position. The rare "?" is searched for rather than every "<".
std::size_t FindXmlProcessingInstruction(std::string_view text, std::size_t position) {
    // A match needs "<" right before "?", so the search starts one past position: a declaration at
    // position still has its "?" there, and question - 1 never falls before the text. For "<?xml"
    // at 0 the "?" is found at 1 and 0 is returned.
    for (std::size_t question = text.find('?', position + 1); question != std::string_view::npos;
         question = text.find('?', question + 1)) {
        if (text[question - 1] == '<' && text.substr(question + 1, 3) == "xml") return question - 1;
    }
    return std::string_view::npos;
}

// Puts "." between groups of three characters counted from the right; a leading sign is kept
// out of the groups so that "-123" never becomes "-.123".
std::string GroupThousands(std::string_view integerPart) {
    std::string_view sign;
    if (!integerPart.empty() && (integerPart.front() == '-' || integerPart.front() == '+')) {
        sign = integerPart.substr(0, 1);
        integerPart.remove_prefix(1);
    }
    // remaining counts characters, so a dot goes after a character when a positive multiple of
    // three is still to come: "1234567" has 7, leaving 6 after "1" and 3 after "4", giving
    // "1.234.567".
    std::size_t remaining = CodePointCount(integerPart);
    std::string grouped(sign);
    grouped.reserve(integerPart.size() + integerPart.size() / 3 + 1);
    for (std::size_t i = 0; i < integerPart.size(); ++i) {
        grouped += integerPart[i];
        const bool lastByteOfCharacter =
            i + 1 == integerPart.size() || !IsContinuationByte(integerPart[i + 1]);
        if (!lastByteOfCharacter) continue;
        --remaining;
        if (remaining > 0 && remaining % 3 == 0) grouped += '.';
    }
    return grouped;
}

}  // namespace

// Every "." becomes "," first, then only what precedes the first comma is grouped: "-1234.5"
// becomes "-1234,5" and then "-1.234" + ",5".
std::string FormataValor(std::string_view valor) {
    std::string text(valor);
    for (char& character : text) {
        if (character == '.') character = ',';
    }
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return text;
    return GroupThousands(std::string_view(text).substr(0, comma)) + text.substr(comma);
}

std::string DecodedTagValue(std::string_view tag, std::string_view text) {
    std::string value = ExtraiValorTag(tag, text);
    if (value.find('&') != std::string::npos) TvlxEscUn::unescape(value);
    return value;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A CR followed by LF ends one line only, by skipping the LF: "a\r\n\r\nb" gives "a", "" and
    // "b". An empty text gives no lines.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

InfCplParts QuebraInfCpl(std::string_view text, int maxColumns, int maxRows) {
    std::vector<std::string> lines = SplitLines(text);
    std::vector<std::string> box;
    std::string continuation;
    // index advances only once a line is used up: a too-long line is cut and its rest, left at the
    // same index, is tested again. With maxColumns 3 and maxRows 2, "abcdefgh" gives box "abc",
    // "def" and continuation "gh".
    for (std::size_t index = 0; index < lines.size();) {
        // Comparing as long long keeps a negative maxRows negative; as an unsigned value it would
        // be huge and the row limit never reached.
        if (static_cast<long long>(box.size()) >= maxRows) {
            for (; index < lines.size(); ++index) continuation += lines[index] + "\r\n";
            break;
        }
        std::string& line = lines[index];
        if (maxColumns >= 1 && CodePointCount(line) > static_cast<std::size_t>(maxColumns)) {
            const std::size_t cut =
                ByteOffsetOfCodePoint(line, static_cast<std::size_t>(maxColumns));
            box.push_back(line.substr(0, cut));
            line.erase(0, cut);
            continue;
        }
        if (!line.empty()) box.push_back(std::move(line));
        ++index;
    }

    InfCplParts parts;
    for (const std::string& line : box) parts.box += line + "\r\n";
    if (!continuation.empty()) {
        parts.continuation = "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES\r\n" + continuation;
    }
    return parts;
}

std::string FormatDueDate(std::string_view date) {
    if (date.empty()) return "";
    // Positions 9, 6 and 1 hold day, month and year of "YYYY-MM-DD" when counted from 1.
    return Copy(date, 9, 2) + "/" + Copy(date, 6, 2) + "/" + Copy(date, 1, 4);
}

// Trims spaces, keeps a "-" and drops a "+", drops every "." before the comma without checking
// group sizes and turns the first "," into the decimal point: "-1.234,5" becomes "-1234.5",
// "1.2.3" reads 123. Any other character, a second comma, a dot after the comma or a text without
// digits raises.
double ParseDanfeNumber(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);

    std::string plain;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        if (rest.front() == '-') plain += '-';
        rest.remove_prefix(1);
    }
    bool seenDigit = false;
    bool seenComma = false;
    for (const char character : rest) {
        if (IsDigit(character)) {
            plain += character;
            seenDigit = true;
        } else if (character == '.' && !seenComma) {
            // Thousands separator: it carries no value.
        } else if (character == ',' && !seenComma) {
            plain += '.';
            seenComma = true;
        } else {
            throw NotAFloatError(text);
        }
    }
    if (!seenDigit) throw NotAFloatError(text);
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars must consume the whole rebuilt text; an out-of-range value raises as well.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) throw NotAFloatError(text);
    return value;
}

std::string FormatGeneralNumber(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    for (char& character : text) {
        if (character == '.') character = ',';
    }
    // The class library writes exponents as "1E20" and "1E-7".
    const std::size_t exponent = text.find('e');
    // Leading zeros of the exponent go but one digit stays: "1e-07" becomes "1E-7" and "1e+20"
    // becomes "1E20".
    if (exponent != std::string::npos) {
        std::string mantissa = text.substr(0, exponent);
        std::string_view power = std::string_view(text).substr(exponent + 1);
        std::string sign;
        if (!power.empty() && (power.front() == '+' || power.front() == '-')) {
            if (power.front() == '-') sign = "-";
            power.remove_prefix(1);
        }
        while (power.size() > 1 && power.front() == '0') power.remove_prefix(1);
        text = mantissa + "E" + sign + std::string(power);
    }
    return text;
}

std::string FormatWeight(double value) {
    // Rounds to thousandths first; negating in unsigned arithmetic gives even the most negative
    // long long a magnitude. 0.5 gives 500 and ",500"; 0.005 gives 5, padded to ",005"; 12.3456
    // gives 12346 and "12,346".
    const long long thousandths = std::llround(value * 1000.0);
    const unsigned long long magnitude = thousandths < 0
                                             ? 0ULL - static_cast<unsigned long long>(thousandths)
                                             : static_cast<unsigned long long>(thousandths);
    std::string text = thousandths < 0 ? "-" : "";
    if (magnitude >= 1000) text += std::to_string(magnitude / 1000);
    const std::string decimals = std::to_string(magnitude % 1000);
    text += "," + std::string(3 - decimals.size(), '0') + decimals;
    return text;
}

std::string RemoveXmlDeclarations(std::string_view text) {
    constexpr std::string_view opening = "<?xml";
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t found = FindXmlProcessingInstruction(text, position);
        if (found == std::string_view::npos) break;
        const std::size_t afterName = found + opening.size();
        // "<?xml-stylesheet" and the like are other processing instructions.
        const bool declaration =
            afterName < text.size() && (IsXmlBlank(text[afterName]) || text[afterName] == '?');
        const std::size_t end = declaration ? text.find("?>", afterName) : std::string_view::npos;
        // An unterminated declaration or another processing instruction is copied through "<?xml"
        // and the scan resumes after it; resuming at found would find the same match forever.
        if (end == std::string_view::npos) {
            result.append(text.substr(position, afterName - position));
            position = afterName;
            continue;
        }
        result.append(text.substr(position, found - position));
        position = end + 2;
    }
    result.append(text.substr(position));
    return result;
}

}  // namespace trevolan
