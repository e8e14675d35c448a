#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// The pieces of PDF syntax the writer puts together, appended to a byte string. Numbers never
// depend on the process locale.
namespace trevolan::report {

// A real number with at most the given decimals, without trailing zeros ("12.5", "-3", "0.001").
void AppendPdfNumber(std::string& out, double value, int decimals = 3);
// Room for a sign, the 20 digits of the largest integer and a decimal point.
constexpr std::size_t PdfNumberMaxLength = 24;
// Writes the number as AppendPdfNumber does so that it ends just before end, which has
// PdfNumberMaxLength characters of room before it; returns its start.
char* PdfNumberEndingAt(char* end, double value, int decimals = 3);
// Operands of an operator, each followed by a space ("12.5 -3 "), with three decimals. A page
// holds thousands of them, so they are built in a small buffer and appended at once.
template <std::size_t Count>
void AppendPdfOperands(std::string& out, const double (&values)[Count]) {
    char buffer[Count * (PdfNumberMaxLength + 1)];
    char* const end = buffer + sizeof buffer;
    char* start = end;
    for (std::size_t index = Count; index-- > 0;) {
        *--start = ' ';
        start = PdfNumberEndingAt(start, values[index]);
    }
    out.append(start, static_cast<std::size_t>(end - start));
}
void AppendPdfInteger(std::string& out, long long value);
// "/Name", with the bytes a name cannot hold written as #xx.
void AppendPdfName(std::string& out, std::string_view name);
// A text string (titles, metadata): printable ASCII as a literal, anything else as UTF-16BE.
void AppendPdfTextString(std::string& out, std::string_view utf8);
// A two-byte code as four hexadecimal digits.
void AppendPdfHexCode(std::string& out, unsigned code);
// A two-byte code as the bytes of a literal string, escaped where the string's syntax needs it.
// Inline, as every glyph of a page goes through it.
inline void AppendPdfLiteralCode(std::string& out, unsigned code) {
    for (unsigned byte : {code >> 8 & 0xff, code & 0xff}) {
        // Readers would take a bare carriage return in a literal string for a line feed.
        if (byte == '\r') {
            out += "\\r";
            continue;
        }
        if (byte == '(' || byte == ')' || byte == '\\') {
            out.push_back('\\');
        }
        out.push_back(static_cast<char>(byte));
    }
}
// "n 0 R".
void AppendPdfReference(std::string& out, int objectNumber);

}  // namespace trevolan::report
