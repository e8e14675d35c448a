/*
 * Small helpers over UTF-8 text: a name=value lookup done by StringList, a position search, a hash
 * over UTF-16 units, zero padding counted in code points, and a filter that keeps or drops whole
 * UTF-8 sequences.
 */
#include "foundation/text/text_helpers.h"

#include <algorithm>

#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// The length in bytes of the UTF-8 sequence that starts with lead.
std::size_t SequenceLength(unsigned char lead) {
    // Stray continuation bytes (0x80 to 0xBF) also give 1, so malformed text advances one byte at
    // a time.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::string GetValueFromText(std::string_view text, std::string_view name) {
    StringList lines;
    // Only the text before the first NUL is split; without a NUL, find gives npos and substr keeps
    // all of it.
    lines.SetText(text.substr(0, text.find('\0')));
    return lines.Values(name);
}

long long PosWide(std::string_view substring, std::string_view text) {
    if (text.empty()) return 0;
    return Pos(substring, text);
}

std::int32_t HashString(std::string_view text) {
    std::uint32_t hash = 0;
    for (char16_t unit : Utf8ToUtf16(text)) {
        hash = (hash << 4) + unit;
        const std::uint32_t top = hash & 0xF0000000u;
        // Bits 28 to 31 are folded into bits 4 to 7 and then cleared, so the hash stays below
        // 2^28.
        if (top != 0) hash = (hash ^ (top >> 24)) & ~top;
    }
    return static_cast<std::int32_t>(hash);
}

std::string PadLeftZeros(std::string_view text, std::size_t length) {
    const std::size_t characters = CodePointCount(text);
    if (characters >= length) return std::string(text);
    return std::string(length - characters, '0') + std::string(text);
}

std::string KeepOnlyChars(std::string_view text, std::string_view allowed) {
    std::string kept;
    std::size_t i = 0;
    while (i < text.size()) {
        // A cut-off last sequence is clipped to the bytes left: lead 0xE2 with one byte remaining
        // gives length 1.
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view character = text.substr(i, length);
        // The whole sequence must occur in allowed, so "é" is kept only when both its bytes stand
        // together there.
        if (allowed.find(character) != std::string_view::npos) kept.append(character);
        i += length;
    }
    return kept;
}

}  // namespace trevolan
