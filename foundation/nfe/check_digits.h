#pragma once

#include <string>
#include <string_view>

// Check digits of Brazilian fiscal identifiers. Digits are read one character at a time with
// StrToInt, so a character that is not a digit raises EConvertError naming it; invalid
// identifiers are otherwise reported by the result.
namespace trevolan {

// What Modulo11 returns: the usual check digit, or the bare remainder of the weighted sum.
enum class Modulo11Result { CheckDigit, Remainder };

// Weights 2, 3, ... maxWeight from the rightmost digit, then again from 2. CheckDigit gives
// 11 minus the remainder, or "0" for a remainder of 0 or 1; Remainder gives "0" to "10".
std::string Modulo11(std::string_view digits, int maxWeight, Modulo11Result result);

// Accepts "111.444.777-35" and "11144477735"; a text shorter than eleven digits is false.
bool ValidaCPF(std::string_view cpf);
// Only the digits count: exactly fourteen, not all the same, both check digits right.
bool ValidaCNPJ(std::string_view cnpj);
// GS1 check digit of GTIN-8, -12, -13, -14 and the 18-digit SSCC; the empty text is valid.
bool ValidaGTIN(std::string_view gtin);
// The seven-digit IBGE municipality code; a few published codes are accepted whatever their
// digit. The whole code must convert to a number first.
bool ValidaCodigoMunicipio(std::string_view codigo);

// Both ends included.
bool DentroDaTolerancia(long double value, long double reference, long double tolerance);

}  // namespace trevolan
