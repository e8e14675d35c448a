/*
 * Scrambles and unscrambles PINs by inserting a marker into the text and applying a character
 * substitution over two pairs of alphabets. Encrypt inserts the marker near the middle and then
 * substitutes. Decrypt substitutes again, which gives back the marked text because each mapping is
 * its own inverse, and then removes the marker. Both work on UTF-16, so positions count characters
 * and not UTF-8 bytes.
 */
#include "foundation/text/pin_scrambler.h"

#include "foundation/text/pin_scrambler_p.h"
#include "platform/text.h"

namespace trevolan {
namespace pin_scrambler {
namespace {

// Appends the partner of c in the pair when c belongs to it; true when c was found.
bool SubstituteInPair(char16_t c, std::u16string_view left, std::u16string_view right,
                      std::u16string& out) {
    std::size_t position = left.find(c);
    if (position != std::u16string_view::npos) {
        // A character of the left alphabet that has no partner on the right still returns true, so
        // it is dropped and the second pair is not tried.
        if (position < right.size()) out.push_back(right[position]);
        return true;
    }
    position = right.find(c);
    if (position != std::u16string_view::npos) {
        if (position < left.size()) out.push_back(left[position]);
        return true;
    }
    return false;
}

bool IsScrambled(std::u16string_view text) {
    return Substitute(text).find(kMarker) != std::u16string::npos;
}

// Half the length, rounded to the nearest whole number with halves going to the even neighbour.
std::size_t MarkerPosition(std::size_t length) {
    // For length 7, half is 3 and odd, so the marker goes at 4; for 5 it goes at 2; for 6 it goes
    // at 3.
    const std::size_t half = length / 2;
    if (length % 2 == 0) return half;
    return half % 2 == 0 ? half : half + 1;
}

}  // namespace

std::u16string Substitute(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (!SubstituteInPair(c, kFirstPairLeft, kFirstPairRight, out))
            SubstituteInPair(c, kSecondPairLeft, kSecondPairRight, out);
    }
    return out;
}

}  // namespace pin_scrambler

std::string TvlxCriptografia::Encrypt(const std::string& aValue) {
    const std::u16string value = Utf8ToUtf16(aValue);
    if (value.empty() || pin_scrambler::IsScrambled(value)) return aValue;
    std::u16string marked = value;
    marked.insert(pin_scrambler::MarkerPosition(value.size()), pin_scrambler::kMarker);
    return Utf16ToUtf8(pin_scrambler::Substitute(marked));
}

std::string TvlxCriptografia::Decrypt(const std::string& aValue) {
    const std::u16string value = Utf8ToUtf16(aValue);
    if (value.empty()) return aValue;
    std::u16string plain = pin_scrambler::Substitute(value);
    const std::size_t marker = plain.find(pin_scrambler::kMarker);
    if (marker == std::u16string::npos) return aValue;
    plain.erase(marker, pin_scrambler::kMarker.size());
    return Utf16ToUtf8(plain);
}

}  // namespace trevolan
