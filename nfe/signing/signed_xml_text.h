#pragma once

#include <string>

namespace trevolan {

// A signed document made ready to travel inside a request: the first plain declaration
// <?xml version="1.0"?> and every CR LF pair removed. A lone CR or LF stays.
std::string RemoverDeclaracaoEQuebras(std::string text);

}  // namespace trevolan
