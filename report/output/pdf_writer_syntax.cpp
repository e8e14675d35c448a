#include "report/output/pdf_writer_syntax.h"

#include <cmath>

#include "platform/text.h"

namespace trevolan::report {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr long long PowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Writes the decimal digits of value so that they end just before end; returns their start.
// Numbers are built right to left in a small buffer and appended at once: a page holds
// thousands of them.
char* DigitsEndingAt(char* end, unsigned long long value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// Rounds half away from zero, as llround does, without a library call: below 2^53 the whole
// part converts exactly and so does the remainder.
long long RoundedToInteger(double value) {
    auto whole = static_cast<long long>(value);
    double remainder = value - static_cast<double>(whole);
    if (remainder >= 0.5) {
        ++whole;
    } else if (remainder <= -0.5) {
        --whole;
    }
    return whole;
}

}  // namespace

char* PdfNumberEndingAt(char* end, double value, int decimals) {
    const long long scale = PowersOfTen[decimals];
    const double scaled = value * static_cast<double>(scale);
    char* start = end;
    // Far beyond any page; PDF readers cannot take such numbers anyway.
    if (!(std::abs(scaled) < 1e15)) {
        *--start = '0';
        return start;
    }
    const long long units = RoundedToInteger(scaled);
    const auto magnitude = static_cast<unsigned long long>(units < 0 ? -units : units);
    auto fraction = magnitude % static_cast<unsigned long long>(scale);
    if (fraction != 0) {
        int digits = decimals;
        for (; fraction % 10 == 0; fraction /= 10) {
            --digits;
        }
        for (; digits > 0; --digits) {
            *--start = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *--start = '.';
    }
    start = DigitsEndingAt(start, magnitude / static_cast<unsigned long long>(scale));
    if (units < 0) {
        *--start = '-';
    }
    return start;
}

void AppendPdfNumber(std::string& out, double value, int decimals) {
    char buffer[PdfNumberMaxLength];
    char* const end = buffer + sizeof buffer;
    const char* start = PdfNumberEndingAt(end, value, decimals);
    out.append(start, static_cast<std::size_t>(end - start));
}

void AppendPdfInteger(std::string& out, long long value) {
    char buffer[PdfNumberMaxLength];
    char* const end = buffer + sizeof buffer;
    // The magnitude is taken unsigned so that the lowest long long has one too.
    auto magnitude = static_cast<unsigned long long>(value);
    char* start = DigitsEndingAt(end, value < 0 ? 0 - magnitude : magnitude);
    if (value < 0) {
        *--start = '-';
    }
    out.append(start, static_cast<std::size_t>(end - start));
}

void AppendPdfName(std::string& out, std::string_view name) {
    out += '/';
    for (char character : name) {
        auto byte = static_cast<unsigned char>(character);
        bool delimiter = std::string_view("()<>[]{}/%#").find(character) != std::string_view::npos;
        if (byte < 0x21 || byte > 0x7e || delimiter) {
            out += '#';
            out += HexDigits[byte >> 4];
            out += HexDigits[byte & 0x0f];
        } else {
            out += character;
        }
    }
}

void AppendPdfTextString(std::string& out, std::string_view utf8) {
    bool printable = true;
    for (char character : utf8) {
        auto byte = static_cast<unsigned char>(character);
        printable = printable && byte >= 0x20 && byte <= 0x7e;
    }
    if (printable) {
        out += '(';
        for (char character : utf8) {
            if (character == '(' || character == ')' || character == '\\') {
                out += '\\';
            }
            out += character;
        }
        out += ')';
        return;
    }
    out += "<FEFF";
    for (char16_t unit : Utf8ToUtf16(utf8)) {
        AppendPdfHexCode(out, unit);
    }
    out += '>';
}

void AppendPdfHexCode(std::string& out, unsigned code) {
    char digits[4] = {HexDigits[(code >> 12) & 0x0f], HexDigits[(code >> 8) & 0x0f],
                      HexDigits[(code >> 4) & 0x0f], HexDigits[code & 0x0f]};
    out.append(digits, 4);
}

void AppendPdfReference(std::string& out, int objectNumber) {
    AppendPdfInteger(out, objectNumber);
    out += " 0 R";
}

}  // namespace trevolan::report
