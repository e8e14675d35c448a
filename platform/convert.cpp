/*
 * Converts between text and numbers without the process locale. ParseInteger is the single integer
 * reader behind the four integer entry points, which differ only in range and in raising or
 * falling back, and ParseBoolean tries it before a decimal read and the words true and false. Both
 * formatters start from std::to_chars and rewrite its text into decimal-comma form.
 */
#include "platform/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/exception.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Delphi Val rules: leading blanks, a sign, "$", "0x" or "x" for hexadecimal; nothing trailing.
bool ParseInteger(std::string_view text, std::int64_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // The sign comes before any hexadecimal prefix, so "-$1F" reads as -31 and "$-1F" fails.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x') {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] | 0x20) == 'x') {
        base = 16;
        ++i;
    }
    if (i >= text.size()) return false;
    std::uint64_t magnitude = 0;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    // Parsing into an unsigned type makes from_chars refuse a second sign, and requiring ptr ==
    // end refuses trailing text, blanks included.
    const auto result = std::from_chars(begin, end, magnitude, base);
    if (result.ec != std::errc() || result.ptr != end) return false;
    // A negative value may reach one past the positive maximum: "-9223372036854775808" fits,
    // "9223372036854775808" does not.
    const std::uint64_t limit = negative
        ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
        : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Hexadecimal is not range-checked: any 64-bit pattern is taken and the cast below
    // reinterprets it as signed.
    if (base == 10 && magnitude > limit) return false;
    // The negation is done in unsigned arithmetic, so the magnitude 2^63 never overflows a signed
    // type.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

bool TryStrToInt64(std::string_view text, std::int64_t& value) { return ParseInteger(text, value); }

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t value = 0;
    if (!ParseInteger(text, value)) throw NotAnIntegerError(text);
    return value;
}

int StrToInt(std::string_view text) {
    std::int64_t value = 0;
    // The 64-bit result is range-checked before narrowing, so "3000000000" raises rather than
    // wrapping.
    if (!ParseInteger(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        throw NotAnIntegerError(text);
    return static_cast<int>(value);
}

int StrToIntDef(std::string_view text, int fallback) {
    std::int64_t value = 0;
    if (!ParseInteger(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

// The class library's rule: any number (whole or decimal) is true unless it is zero; else the
// words "true" and "false" in any case.
std::optional<bool> ParseBoolean(std::string_view text) {
    std::int64_t number = 0;
    // Integers come first, so "$0" and " 0" are false; the decimal path below takes no blanks, so
    // " 1.5" is neither true nor false.
    if (ParseInteger(text, number)) return number != 0;
    double decimal = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, decimal);
    if (!text.empty() && parsed.ec == std::errc() && parsed.ptr == end) return decimal != 0;
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    return std::nullopt;
}

bool StrToBoolDef(std::string_view text, bool fallback) {
    return ParseBoolean(text).value_or(fallback);
}

bool StrToBool(std::string_view text) {
    if (const std::optional<bool> value = ParseBoolean(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' não é um valor lógico válido");
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

EConvertError NotAnIntegerError(std::string_view text) {
    return EConvertError("'" + std::string(text) + "' não é um valor inteiro válido");
}

EConvertError NotAFloatError(std::string_view text) {
    return EConvertError("'" + std::string(text) + "' não é um valor de ponto flutuante válido");
}

bool TryParseDecimal(std::string_view text, double& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return false;
    const char* begin = trimmed.data();
    // from_chars refuses a leading '+', so one is skipped here to accept "+1.5".
    if (*begin == '+') ++begin;
    const char* end = trimmed.data() + trimmed.size();
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::string FormatBrazilianNumber(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (decimals < 0) decimals = 0;
    // Fifteen significant digits, what a double holds reliably, then rounding half away from
    // zero on those decimal digits: 0.125 and 2.675 (read from XML) become 0,13 and 2,68, as a
    // reader of the document expects, whatever the binary neighbour of the value is.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, 14);
    const std::string scientific(buffer, result.ptr);
    const std::size_t exponentMark = scientific.find('e');
    // Example 1234.5: the text is "1.23450000000000e+03", so digits holds "123450000000000" and
    // integerCount is 4.
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, exponentMark - 2);
    const int integerCount = std::atoi(scientific.c_str() + exponentMark + 1) + 1;
    // Lay the digits out as integer digits and at least decimals + 1 fraction digits.
    std::string whole;
    std::string fraction;
    // A value below one, e.g. 0.0125 with exponent -2 and integerCount -1, gets one zero before
    // its digits, giving fraction "0125...".
    if (integerCount <= 0) {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-integerCount), '0') + digits;
    } else if (static_cast<std::size_t>(integerCount) >= digits.size()) {
        whole = digits + std::string(static_cast<std::size_t>(integerCount) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(integerCount));
        fraction = digits.substr(static_cast<std::size_t>(integerCount));
    }
    const auto kept = static_cast<std::size_t>(decimals);
    // The fraction is padded to kept + 1 digits so fraction[kept], the first dropped digit, always
    // exists for the rounding test.
    if (fraction.size() < kept + 1) fraction.append(kept + 1 - fraction.size(), '0');
    std::string number = whole + fraction.substr(0, kept);
    // A carry runs through trailing nines: 9.995 with two decimals gives number "999", which
    // becomes "1000", later printed as "10,00".
    if (fraction[kept] >= '5') {
        std::size_t i = number.size();
        while (i > 0 && number[i - 1] == '9') number[--i] = '0';
        if (i == 0)
            number.insert(number.begin(), '1');
        else
            ++number[i - 1];
    }
    // The carry may have lengthened number, so the integer part is everything except the last kept
    // digits.
    std::string integerPart = number.substr(0, number.size() - kept);
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    std::string out;
    // The minus sign is written only when some rounded digit is non-zero, so -0.001 with two
    // decimals gives "0,00".
    if (value < 0 && number.find_first_not_of('0') != std::string::npos) out.push_back('-');
    for (std::size_t i = 0; i < integerPart.size(); ++i) {
        // A dot goes before each digit that leaves a multiple of three digits to its right:
        // "1234567" becomes "1.234.567".
        if (i > 0 && (integerPart.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(integerPart[i]);
    }
    if (kept > 0) {
        out.push_back(',');
        out.append(number.substr(number.size() - kept));
    }
    return out;
}

std::string FormatBrazilianGeneral(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    const std::size_t exponentMark = text.find('e');
    if (exponentMark != std::string::npos) {
        // "1.5e+20" -> "1.5E20", "1e-05" -> "1E-5".
        const int exponent = std::atoi(text.c_str() + exponentMark + 1);
        text = text.substr(0, exponentMark) + "E" + std::to_string(exponent);
    }
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text[point] = ',';
    return text;
}

}  // namespace trevolan
