#pragma once

#include <string>
#include <string_view>

namespace trevolan {

// The two-digit IBGE code of a state abbreviation ("SP" -> "35"), the abbreviation compared
// without regard to case; the empty text for anything else.
std::string CodigoUF(std::string_view uf);

}  // namespace trevolan
