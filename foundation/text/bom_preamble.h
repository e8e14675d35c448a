#pragma once

#include <string>
#include <string_view>

namespace trevolan {

// Byte-order-mark tests over raw bytes.
class TBOMPreamble {
public:
    // The UTF-8 byte-order mark, EF BB BF.
    static std::string GetUTF8();

    // True when preamble is not empty and text starts with its bytes; position is then set to
    // the 1-based position just after it, and is left alone otherwise. A UTF-8 text that starts
    // with U+FEFF starts with the UTF-8 mark's bytes, so it is detected too.
    static bool HasPreamble(std::string_view text, std::string_view preamble, int& position);
};

}  // namespace trevolan
