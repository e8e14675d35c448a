#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exception.h"

// Conversions between text and numbers with the class library's rules, never the process locale.
namespace trevolan {

// Leading blanks, one sign, decimal or hexadecimal after "$", "0x" or "x"; anything else raises
// EConvertError "'<text>' não é um valor inteiro válido".
int StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// "0" is false, any other whole number true; "true"/"false" in any case; else EConvertError
// "'<text>' não é um valor lógico válido".
bool StrToBool(std::string_view text);
bool StrToBoolDef(std::string_view text, bool fallback);

std::string IntToStr(std::int64_t value);

// The errors of every parser of numbers, worded once: "'<text>' não é um valor inteiro válido"
// and "'<text>' não é um valor de ponto flutuante válido".
EConvertError NotAnIntegerError(std::string_view text);
EConvertError NotAFloatError(std::string_view text);

// Decimal numbers with '.' as the separator, as XML holds them.
bool TryParseDecimal(std::string_view text, double& value);

// Fixed decimals with a decimal comma and '.' between thousands: 1234.5 -> "1.234,50".
// Rounds half away from zero on the value's fifteen significant digits (0.125 -> "0,13").
std::string FormatBrazilianNumber(double value, int decimals);

// The general form with a decimal comma: at most fifteen significant digits, no trailing zeros,
// no thousands separator (500.001 -> "500,001", 500 -> "500"); an exponent from 1E15 up and
// below 1E-4 (1.5e20 -> "1,5E20").
std::string FormatBrazilianGeneral(double value);

}  // namespace trevolan
