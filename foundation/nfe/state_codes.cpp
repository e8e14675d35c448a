/*
 * Maps a state abbreviation to its two-digit code by a linear scan of a fixed table of the 27
 * units, compared with SameText; an unknown or empty abbreviation falls through to the empty text.
 */
#include "foundation/nfe/state_codes.h"

#include <array>
#include <utility>

#include "platform/text.h"

namespace trevolan {

std::string CodigoUF(std::string_view uf) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kStates = {{
        {"AC", "12"}, {"AL", "27"}, {"AP", "16"}, {"AM", "13"}, {"BA", "29"}, {"CE", "23"},
        {"DF", "53"}, {"ES", "32"}, {"GO", "52"}, {"MA", "21"}, {"MT", "51"}, {"MS", "50"},
        {"MG", "31"}, {"PA", "15"}, {"PB", "25"}, {"PR", "41"}, {"PE", "26"}, {"PI", "22"},
        {"RJ", "33"}, {"RN", "24"}, {"RS", "43"}, {"RO", "11"}, {"RR", "14"}, {"SC", "42"},
        {"SP", "35"}, {"SE", "28"}, {"TO", "17"},
    }};
    // Each abbreviation occurs once in the table, so the first match is the only one.
    for (const auto& [abbreviation, code] : kStates)
        if (SameText(abbreviation, uf)) return std::string(code);
    return "";
}

}  // namespace trevolan
