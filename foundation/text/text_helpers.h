#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevolan {

// The value of name in a text of name=value lines (split at CR, LF or CR LF; a NUL ends the
// text): everything after the first "=" of the first line whose name part equals name ignoring
// case, untrimmed. "" when no line matches.
std::string GetValueFromText(std::string_view text, std::string_view name);

// 1-based position of the first occurrence of substring in text, case-sensitive, counted in
// characters as Copy counts them; 0 when absent or when either is empty.
long long PosWide(std::string_view substring, std::string_view text);

// The ELF hash over the text's UTF-16 code units; always below 2 to the power 28. Stored
// values are compared with it, so it must not change.
std::int32_t HashString(std::string_view text);

// "0" characters in front until the text has length characters; longer texts stay as they are.
std::string PadLeftZeros(std::string_view text, std::size_t length);

// The characters of text that occur in allowed, in their order; case-sensitive.
std::string KeepOnlyChars(std::string_view text, std::string_view allowed);

}  // namespace trevolan
