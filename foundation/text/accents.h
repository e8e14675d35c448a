#pragma once

#include <string>
#include <string_view>

namespace trevolan {

// Replaces the accented letters of Portuguese (and "º", "ª") by their plain letters:
// "Ação nº 1" gives "Acao no 1". Every other character stays as it is.
std::string RemoveAcentos(std::string_view text);

}  // namespace trevolan
