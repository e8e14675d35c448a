/*
 * Detects a byte-order mark by a plain comparison of leading bytes; no text is decoded.
 */
#include "foundation/text/bom_preamble.h"

namespace trevolan {

std::string TBOMPreamble::GetUTF8() { return "\xEF\xBB\xBF"; }

bool TBOMPreamble::HasPreamble(std::string_view text, std::string_view preamble, int& position) {
    if (preamble.empty() || !text.starts_with(preamble)) return false;
    position = static_cast<int>(preamble.size()) + 1;
    return true;
}

}  // namespace trevolan
