/*
 * Converts text between UTF-8, UTF-16 and Windows-1252 and supplies string helpers that work in
 * code points. DecodeAt is the one UTF-8 reader shared by the converters, IsValidUtf8 and
 * CompareText. It never throws and reads each malformed byte as U+FFFD, so every routine accepts
 * any bytes. The position helpers count lead bytes directly instead, and case folding goes through
 * FoldUpper and FoldLower, which MapCodePoints applies while leaving malformed bytes untouched.
 */
#include "platform/text.h"

#include <algorithm>
#include <array>

namespace trevolan {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at offset and advances it; malformed bytes decode as U+FFFD, one byte
// at a time, so every input yields something and no byte is skipped unseen.
char32_t DecodeAt(std::string_view text, std::size_t& offset) {
    // Requires offset below text.size(); every caller loops while that holds.
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    int length = 0;
    char32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        ++offset;
        return kReplacement;
    }
    // A sequence cut short by the end of the text, such as a final lone 0xE2, yields U+FFFD and
    // advances one byte.
    if (offset + length > text.size()) {
        ++offset;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[offset + i]);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return kReplacement;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates, indexed by sequence length. For
    // example, C0 80 builds 0, which is below the two-byte minimum 0x80, so it yields U+FFFD, and
    // the 0x80 is then read by itself as another U+FFFD.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kMinimum[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++offset;
        return kReplacement;
    }
    offset += length;
    return codePoint;
}

// Windows-1252 bytes 0x80 to 0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Folds only ASCII, Latin-1 and Latin Extended-A. 0xF7 and 0xDF stay as they are, 0xFF maps to
// 0x178, and 0x131, 0x138, 0x149 and 0x17F are left alone. In a normal run 0x101 gives 0x100; in
// an odd run 0x13A gives 0x139, while 0x139 stays.
char32_t FoldUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, except the 0x139..0x148 and
        // 0x179..0x17E runs, which start on odd code points.
        const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isLower = oddRun ? (c % 2 == 0) : (c % 2 == 1);
        return isLower ? c - 1 : c;
    }
    return c;
}

// Mirrors FoldUpper. 0x130 is left out here just as 0x131 is left out there, so neither maps to
// the other.
char32_t FoldLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isUpper = oddRun ? (c % 2 == 1) : (c % 2 == 0);
        return isUpper ? c + 1 : c;
    }
    return c;
}

template <typename Fold>
std::string MapCodePoints(std::string_view text, Fold fold) {
    // Most names and values are ASCII: those are folded in place, byte by byte, up to the
    // first byte that needs decoding.
    std::string out(text);
    std::size_t offset = 0;
    for (; offset < out.size(); ++offset) {
        const auto c = static_cast<unsigned char>(out[offset]);
        if (c >= 0x80) break;
        out[offset] = static_cast<char>(fold(c));
    }
    // All-ASCII text returns here as the copy folded in place. Otherwise the copy is cut back to
    // its folded prefix and the rest is appended from text.
    if (offset == out.size()) return out;
    out.resize(offset);
    while (offset < text.size()) {
        // ASCII bytes after the first other one need no decoding either.
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            out.push_back(static_cast<char>(fold(static_cast<unsigned char>(text[offset++]))));
            continue;
        }
        const std::size_t start = offset;
        const char32_t c = DecodeAt(text, offset);
        // A one-byte U+FFFD step means a malformed byte, which is copied raw, so folding never
        // rewrites bytes it cannot read.
        if (c == kReplacement && offset - start == 1 &&
            static_cast<unsigned char>(text[start]) >= 0x80) {
            out.push_back(text[start]);  // keep malformed bytes as they were
            continue;
        }
        AppendUtf8(out, fold(c));
    }
    return out;
}

}  // namespace

// For example, U+00E9 gives 0xC3 0xA9 and U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = DecodeAt(text, offset);
        // A code point above the BMP becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate followed directly by a low one is combined; any other surrogate
        // unit becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t start = offset;
        if (DecodeAt(bytes, offset) == kReplacement && offset - start == 1) {
            // U+FFFD written out properly is three bytes; a one-byte step means malformed input.
            return false;
        }
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // The extra eighth leaves room for bytes above 0x7F, each of which grows to two or three
    // bytes.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // Bytes from 0xA0 up equal their Latin-1 code points, and 0x80 to 0x9F go through the
        // table.
        if (b < 0x80)
            out.push_back(byte);
        else if (b < 0xA0)
            AppendUtf8(out, kWindows1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = DecodeAt(text, offset);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A code point from 0x80 to 0x9F or above 0xFF is looked up in the table, and the byte is
        // 0x80 plus the entry's index. Anything not found becomes '?', including U+FFFD from
        // malformed input.
        const auto found = std::find(kWindows1252High.begin(), kWindows1252High.end(), c);
        out.push_back(found != kWindows1252High.end()
                          ? static_cast<char>(0x80 + (found - kWindows1252High.begin()))
                          : '?');
    }
    return out;
}

std::string DecodeTextBytes(std::string_view bytes) {
    // A UTF-8 byte-order mark is dropped and the rest is returned without validation.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    const bool littleEndian = bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE";
    const bool bigEndian = bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF";
    if (littleEndian || bigEndian) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Pairs start after the two-byte mark, and an odd final byte forms no unit and is left
        // out.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = static_cast<unsigned char>(bytes[i]);
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            units.push_back(littleEndian ? static_cast<char16_t>(first | (second << 8))
                                         : static_cast<char16_t>((first << 8) | second));
        }
        return Utf16ToUtf8(units);
    }
    // Without a mark, text that is not entirely valid UTF-8 is read as Windows-1252, one byte at a
    // time.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

// For example, in "aé b" index 2 skips the continuation byte of é and returns 3.
std::size_t ByteOffsetOfCodePoint(std::string_view text, std::size_t codePointIndex) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == codePointIndex) return i;
            ++seen;
        }
    }
    return text.size();
}

std::string QuotedExcerpt(std::string_view text) {
    constexpr std::size_t kQuotedCharacters = 200;
    // Cutting at a lead-byte offset keeps the excerpt from ending inside a character.
    std::string excerpt(text.substr(0, ByteOffsetOfCodePoint(text, kQuotedCharacters)));
    for (char& byte : excerpt)
        if ((static_cast<unsigned char>(byte) < 0x20 && byte != '\t') || byte == '\x7F') byte = ' ';
    return excerpt;
}

// For example, Copy("añob", 2, 2) starts at byte 1 and takes two code points, giving "ño". An
// index past the end, or a count of zero or less, gives "".
std::string Copy(std::string_view text, long long index, long long count) {
    if (index < 1) index = 1;
    if (count <= 0) return {};
    const std::size_t begin = ByteOffsetOfCodePoint(text, static_cast<std::size_t>(index - 1));
    if (begin >= text.size()) return {};
    const std::string_view rest = text.substr(begin);
    return std::string(
        rest.substr(0, ByteOffsetOfCodePoint(rest, static_cast<std::size_t>(count))));
}

long long Pos(std::string_view needle, std::string_view text) {
    if (needle.empty()) return 0;
    const std::size_t found = text.find(needle);
    if (found == std::string_view::npos) return 0;
    // The match is byte-exact and case-sensitive: Pos("o", "ñoo") finds byte 2 and returns 1 + 1 =
    // 2.
    return static_cast<long long>(CodePointCount(text.substr(0, found))) + 1;
}

std::string RightCodePoints(std::string_view text, std::size_t count) {
    const std::size_t total = CodePointCount(text);
    // For example, RightCodePoints("héllo", 2) has a total of 5 and cuts at code point 3, giving
    // "lo".
    if (count >= total) return std::string(text);
    return std::string(text.substr(ByteOffsetOfCodePoint(text, total - count)));
}

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so trimming never splits a
// character.
std::string TrimLeft(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    return std::string(text.substr(begin));
}

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

// ASCII letters, most of what is folded, are folded in line.
std::string UpperCase(std::string_view text) {
    return MapCodePoints(text, [](char32_t c) {
        return c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c) : FoldUpper(c);
    });
}
std::string LowerCase(std::string_view text) {
    return MapCodePoints(text, [](char32_t c) {
        return c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : FoldLower(c);
    });
}

// Walks both strings one code point at a time after FoldUpper, so "é" equals "É", and two
// malformed bytes both read as U+FFFD and compare equal. When one string runs out first, the
// longer one is greater.
int CompareText(std::string_view a, std::string_view b) {
    std::size_t offsetA = 0;
    std::size_t offsetB = 0;
    while (offsetA < a.size() && offsetB < b.size()) {
        const char32_t ca = FoldUpper(DecodeAt(a, offsetA));
        const char32_t cb = FoldUpper(DecodeAt(b, offsetB));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (offsetA < a.size()) return 1;
    if (offsetB < b.size()) return -1;
    return 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

bool StartsWithText(std::string_view text, std::string_view prefix) {
    // Cuts text at the prefix's code-point count, which folding never changes, and compares that
    // part ignoring case.
    const std::size_t count = CodePointCount(prefix);
    if (CodePointCount(text) < count) return false;
    return SameText(text.substr(0, ByteOffsetOfCodePoint(text, count)), prefix);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty from would match at every position, so the text is returned unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos;
         found = text.find(from, start)) {
        out.append(text.substr(start, found - start));
        out.append(to);
        // The search resumes after the matched text, so replaced parts are never scanned again:
        // "aaa" with "aa" replaced by "b" gives "ba".
        start = found + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace trevolan
