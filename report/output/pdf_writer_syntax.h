#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The pieces of PDF syntax the writer puts together, appended to a byte string. Numbers never
// depend on the process locale.
namespace trevolan::report {

// A real number with at most the given decimals, without trailing zeros ("12.5", "-3", "0.001").
void AppendPdfNumber(std::string& out, double value, int decimals = 3);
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
