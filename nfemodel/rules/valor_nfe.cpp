/*
 * Reads a note amount without the process locale through from_chars, after turning each ',' into
 * '.'; empty text gives 0 and anything not fully parsed raises.
 */
#include "nfemodel/rules/valor_nfe.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/convert.h"

namespace trevolan {

long double StrToValorNFe(std::string_view aTexto) {
    if (aTexto.empty()) return 0;
    std::string plain(aTexto);
    // Counted before the replace, so "1.234,5" shows two separators and is refused.
    const auto separators =
        std::count(plain.begin(), plain.end(), '.') + std::count(plain.begin(), plain.end(), ',');
    std::replace(plain.begin(), plain.end(), ',', '.');
    long double value = 0;
    const char* end = plain.data() + plain.size();
    const auto result = std::from_chars(plain.data(), end, value);
    if (separators > 1 || result.ec != std::errc() || result.ptr != end)
        throw NotAFloatError(aTexto);
    return value;
}

}  // namespace trevolan
