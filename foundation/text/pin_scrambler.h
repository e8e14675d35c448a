#pragma once

#include <string>

namespace trevolan {

// Scrambles the smart-card PIN kept in the configuration file so that it cannot be read at a
// glance. It is a fixed, key-less character substitution with a marker inside, not encryption:
// the file that holds its result must still be kept private, and a PIN is never logged or shown.
class TvlxCriptografia {
public:
    // The scrambled form; "" for ""; a text that is already scrambled comes back unchanged, so
    // saving a configuration twice never scrambles twice. Characters outside the alphabets are
    // dropped.
    static std::string Encrypt(const std::string& aValue);
    // The plain form of a scrambled text; any other text (a PIN typed into the file by hand)
    // comes back unchanged.
    static std::string Decrypt(const std::string& aValue);
};

}  // namespace trevolan
