#include "report/output/pdf_writer_syntax.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace trevolan::report {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr long long PowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

void AppendUnsigned(std::string& out, unsigned long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

void AppendPdfNumber(std::string& out, double value, int decimals) {
    long long scale = PowersOfTen[decimals];
    double scaled = value * static_cast<double>(scale);
    // Far beyond any page; PDF readers cannot take such numbers anyway.
    if (!(std::abs(scaled) < 1e15)) {
        out += '0';
        return;
    }
    long long units = std::llround(scaled);
    if (units < 0) {
        out += '-';
        units = -units;
    }
    AppendUnsigned(out, static_cast<unsigned long long>(units / scale));
    long long fraction = units % scale;
    if (fraction == 0) {
        return;
    }
    out += '.';
    for (long long digit = scale / 10; fraction != 0; digit /= 10) {
        out += static_cast<char>('0' + fraction / digit);
        fraction %= digit;
    }
}

void AppendPdfInteger(std::string& out, long long value) {
    if (value < 0) {
        out += '-';
        AppendUnsigned(out, static_cast<unsigned long long>(-value));
    } else {
        AppendUnsigned(out, static_cast<unsigned long long>(value));
    }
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

void AppendPdfLiteralCode(std::string& out, unsigned code) {
    for (unsigned byte : {code >> 8 & 0xff, code & 0xff}) {
        // Readers would take a bare carriage return in a literal string for a line feed.
        if (byte == '\r') {
            out += "\\r";
            continue;
        }
        if (byte == '(' || byte == ')' || byte == '\\') {
            out += '\\';
        }
        out += static_cast<char>(byte);
    }
}

void AppendPdfReference(std::string& out, int objectNumber) {
    AppendPdfInteger(out, objectNumber);
    out += " 0 R";
}

}  // namespace trevolan::report
