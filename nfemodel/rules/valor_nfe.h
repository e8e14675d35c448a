#pragma once

#include <string_view>

namespace trevolan {

// An amount of the note as a number, whatever the process locale: "" is 0, and one "." or one
// "," is the decimal point. Any other text, two separators included, raises EConvertError
// "'<text>' não é um valor de ponto flutuante válido".
long double StrToValorNFe(std::string_view aTexto);

}  // namespace trevolan
