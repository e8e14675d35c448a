#pragma once

#include <string>
#include <string_view>

// Text helpers over UTF-8 std::string. Positions and lengths count code points, 1-based where
// the callers' conventions are 1-based, and never throw on out-of-range arguments.
namespace trevolan {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become '?'.
std::string Utf8ToWindows1252(std::string_view text);
// Bytes read from a file: a byte-order mark decides (UTF-8, UTF-16 LE/BE); else valid UTF-8 is
// taken as it is; else the bytes are Windows-1252.
std::string DecodeTextBytes(std::string_view bytes);

std::size_t CodePointCount(std::string_view text);
// Byte offset of the code point with the given 0-based index (text.size() when past the end).
std::size_t ByteOffsetOfCodePoint(std::string_view text, std::size_t codePointIndex);

// What a message quotes of outside text: its first 200 characters, each control character
// other than a tab (line breaks and NUL included) shown as a blank, so that a huge or binary
// text never becomes a huge or unreadable message.
std::string QuotedExcerpt(std::string_view text);

// Delphi Copy: count code points from the 1-based index; an index below 1 counts as 1.
std::string Copy(std::string_view text, long long index, long long count);
// Delphi Pos: 1-based code-point position of the first occurrence of needle, 0 when absent or
// when needle is empty.
long long Pos(std::string_view needle, std::string_view text);
// The last count code points (all of them when fewer).
std::string RightCodePoints(std::string_view text, std::size_t count);

// Delphi Trim: strips every character at or below U+0020 from the ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Case folding of ASCII and the Latin-1 letters (accented letters included), locale-free.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// Negative, zero or positive like strcmp, after case folding.
int CompareText(std::string_view a, std::string_view b);

bool StartsWithText(std::string_view text, std::string_view prefix);  // ignoring case
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace trevolan
