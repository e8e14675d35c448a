#pragma once

#include <string>
#include <string_view>
#include <vector>

// Pure text work of the DANFE data readers: how numbers, due dates and the additional
// information are printed. Nothing here depends on the process locale.
namespace trevolan {

// An XML number as the DANFE prints it: "." becomes the decimal comma and the digits before it
// are grouped in threes with "." (1234567.89 -> "1.234.567,89"). The decimals stay as written,
// and a number without a decimal point stays exactly as written ("1000" stays "1000").
std::string FormataValor(std::string_view valor);

// The value of <tag> in text (ExtraiValorTag: first start tag without attributes, exact case)
// with its character references decoded, so "A&amp;B" reads "A&B".
std::string DecodedTagValue(std::string_view tag, std::string_view text);

// The box of the additional information and the text that continues beyond it.
struct InfCplParts {
    std::string box;  // at most maxRows lines of at most maxColumns characters, each + CR LF
    std::string continuation;  // "" or the heading followed by the rest, each line + CR LF
};

// Splits text into the additional-information box and its continuation. Lines end at CR, LF or
// CR LF; a line longer than maxColumns characters is cut at exactly maxColumns, with no regard
// to words; empty lines vanish from the box but stay in the continuation. A maxColumns below 1
// means no column limit; a maxRows of 0 or less puts everything into the continuation.
InfCplParts QuebraInfCpl(std::string_view text, int maxColumns, int maxRows);

// The lines of text as a string list holds them: CR, LF or CR LF ends a line, and a final line
// end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// "YYYY-MM-DD" rebuilt by character positions as "DD/MM/YYYY", without checks; "" stays "".
std::string FormatDueDate(std::string_view date);

// A number written the DANFE way ("1.234,5": "." between thousands, "," before the decimals)
// or as a plain integer. Raises EConvertError
// "'<text>' não é um valor de ponto flutuante válido".
double ParseDanfeNumber(std::string_view text);

// The general number-to-text form: up to 15 significant digits, no trailing zeros, decimal comma.
std::string FormatGeneralNumber(double value);

// The "#.##0" form: exactly three decimals after a comma, no thousands separator, and no digit
// before the comma below one (0.5 -> ",500"). Halves round away from zero.
std::string FormatWeight(double value);

// The text without any XML declaration ("<?xml ...?>" in any spelling of its attributes, at any
// position); other processing instructions stay.
std::string RemoveXmlDeclarations(std::string_view text);

}  // namespace trevolan
