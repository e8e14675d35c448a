/*
 * Parses a mask of up to three fields into a list of elements, each a literal or a data position
 * with its required flag and case change, and uses that list to lay out text. Format decodes the
 * data into code points and fills every position through FillPositions. FillPositions first tries
 * data that carries the mask's literals and then treats the data as bare. FillFromBareData places
 * the characters, leaves the surplus optional positions empty, and rejects any character its
 * position refuses. Format then writes the literals, the filled characters with their case change,
 * and the blank character in empty positions.
 */
#include "report/layout/edit_mask.h"

#include "platform/text.h"

namespace trevolan::report {

namespace {

// Decodes UTF-8; a byte that starts no valid sequence becomes U+FFFD.
std::u32string ToCodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        auto lead = static_cast<unsigned char>(text[index]);
        // The lead byte gives the number of continuation bytes: 0 for ASCII, 1 to 3 for the two-
        // to four-byte forms. The value 4 marks a continuation byte or an unusable lead byte as
        // invalid.
        std::size_t extra = lead < 0x80             ? 0
                            : (lead & 0xe0) == 0xc0 ? 1
                            : (lead & 0xf0) == 0xe0 ? 2
                            : (lead & 0xf8) == 0xf0 ? 3
                                                    : 4;
        // The whole sequence must end inside the text.
        bool valid = extra < 4 && index + extra < text.size();
        // Keeps the lead byte's payload bits: all 7 for ASCII, then 5, 4 or 3 as extra rises. For
        // example, lead 0xc3 with extra 1 keeps 0x03.
        char32_t codePoint = valid ? lead & (0x7f >> (extra == 0 ? 0 : extra + 1)) : 0;
        for (std::size_t follow = 1; valid && follow <= extra; ++follow) {
            auto next = static_cast<unsigned char>(text[index + follow]);
            valid = (next & 0xc0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        // Only the bad lead byte is replaced, so the byte after it is decoded again as a possible
        // lead byte.
        if (!valid) {
            out += U'\uFFFD';
            ++index;
            continue;
        }
        out += codePoint;
        index += 1 + extra;
    }
    return out;
}

bool IsDigit(char32_t character) { return character >= U'0' && character <= U'9'; }

// ASCII letters and the accented letters of the Latin alphabets.
bool IsLetter(char32_t character) {
    // Code points from 0xc0 to 0x24f count as letters, except the multiplication sign and the
    // division sign.
    return (character >= U'A' && character <= U'Z') || (character >= U'a' && character <= U'z') ||
           (character >= 0xc0 && character != 0xd7 && character != 0xf7 && character <= 0x24f);
}

bool IsRequiredPosition(char32_t character) {
    return character == U'0' || character == U'L' || character == U'A' || character == U'C';
}

bool IsOptionalPosition(char32_t character) {
    return character == U'9' || character == U'#' || character == U'l' || character == U'a' ||
           character == U'c';
}

// Only position characters are passed here. C and c fall to the default and accept any character.
bool Accepts(char32_t position, char32_t character) {
    switch (position) {
        case U'0':
        case U'9':
            return IsDigit(character);
        case U'#':
            return IsDigit(character) || character == U'+' || character == U'-';
        case U'L':
        case U'l':
            return IsLetter(character);
        case U'A':
        case U'a':
            return IsLetter(character) || IsDigit(character);
        default:
            return true;
    }
}

}  // namespace

EditMask::EditMask(std::string_view mask) {
    std::u32string characters = ToCodePoints(mask);
    CaseChange caseChange = CaseChange::None;
    // index outlives the loop so that the later fields continue from the first ';'.
    std::size_t index = 0;
    for (; index < characters.size(); ++index) {
        char32_t character = characters[index];
        if (character == U';') {
            break;
        }
        if (character == U'\\') {
            if (index + 1 < characters.size()) {
                // An escaped character becomes a literal even when it is a mask character; for
                // example, \0 writes a 0. A trailing backslash with nothing after it is dropped.
                elements_.push_back({characters[++index], false, false, caseChange});
            }
        } else if (character == U'!') {
            rightAligned_ = true;
        } else if (character == U'>') {
            caseChange = CaseChange::Upper;
        } else if (character == U'<') {
            // <> resets the case change, while a lone < switches to lower case. A case change
            // holds for every later element until another one replaces it.
            if (index + 1 < characters.size() && characters[index + 1] == U'>') {
                caseChange = CaseChange::None;
                ++index;
            } else {
                caseChange = CaseChange::Lower;
            }
        } else if (IsRequiredPosition(character) || IsOptionalPosition(character)) {
            bool required = IsRequiredPosition(character);
            elements_.push_back({character, true, required, caseChange});
            ++positions_;
            requiredPositions_ += required ? 1 : 0;
        } else {
            elements_.push_back({character, false, false, caseChange});
        }
    }
    // The second field: "0" means the data carries no literals.
    std::u32string literalsField;
    // ++index skips the first ';'. When there is no ';' at all, index passes the end, the field
    // stays empty, and the data is taken to hold literals.
    for (++index; index < characters.size() && characters[index] != U';'; ++index) {
        literalsField += characters[index];
    }
    dataHoldsLiterals_ = literalsField != U"0";
    // The third field: its first character shows empty optional positions.
    if (index + 1 < characters.size()) {
        // index now sits on the second ';', so this reads the third field's first character. An
        // empty or missing third field keeps the blank.
        blank_ = characters[index + 1];
    }
}

std::optional<std::u32string> EditMask::FillFromBareData(const std::u32string& data) const {
    // Bare data must cover every required position and may fill at most all positions.
    if (data.size() < requiredPositions_ || data.size() > positions_) {
        return std::nullopt;
    }
    // Short data leaves optional positions empty: the last ones, or the first ones when the
    // mask right-aligns.
    std::size_t emptyOptional = positions_ - data.size();
    // For example, the mask "(99) 0000-0000" has 10 positions, 8 of them required. Nine characters
    // give emptyOptional 1 and optionalCount 2, so the second optional position stays empty, or
    // the first one when the mask has !.
    std::size_t optionalCount = positions_ - requiredPositions_;
    std::u32string filled;
    std::size_t next = 0;
    std::size_t optionalSeen = 0;
    for (const Element& element : elements_) {
        if (!element.isPosition) {
            continue;
        }
        if (!element.required) {
            bool empty = rightAligned_ ? optionalSeen < emptyOptional
                                       : optionalSeen >= optionalCount - emptyOptional;
            ++optionalSeen;
            if (empty) {
                filled += U'\0';
                continue;
            }
        }
        // The number of required positions plus optionalCount minus emptyOptional equals
        // data.size(), so next never runs past the data.
        char32_t character = data[next++];
        if (!Accepts(element.character, character)) {
            return std::nullopt;
        }
        filled += character;
    }
    return filled;
}

std::optional<std::u32string> EditMask::FillPositions(std::string_view data) const {
    std::u32string characters = ToCodePoints(data);
    // Only data exactly as long as the mask's elements can carry the literals, such as "123.456"
    // against "000.000".
    if (dataHoldsLiterals_ && characters.size() == elements_.size() && positions_ > 0) {
        // Data that already carries the mask's literals in their places.
        std::u32string bare;
        bool literalsInPlace = true;
        // Stops at the first literal that does not match.
        for (std::size_t index = 0; index < elements_.size() && literalsInPlace; ++index) {
            if (elements_[index].isPosition) {
                bare += characters[index];
            } else {
                literalsInPlace = characters[index] == elements_[index].character;
            }
        }
        // If the literals match but the bare characters do not fit, the whole data is still tried
        // as bare data below.
        if (literalsInPlace) {
            if (auto filled = FillFromBareData(bare)) {
                return filled;
            }
        }
    }
    return FillFromBareData(characters);
}

bool EditMask::Fits(std::string_view data) const { return FillPositions(data).has_value(); }

std::string EditMask::Format(std::string_view data) const {
    // Empty data formats to empty text even when the mask has required positions.
    if (data.empty()) {
        return {};
    }
    std::optional<std::u32string> filled = FillPositions(data);
    if (!filled) {
        return std::string(data);
    }
    std::string out;
    std::size_t next = 0;
    for (const Element& element : elements_) {
        if (!element.isPosition) {
            AppendUtf8(out, element.character);
            continue;
        }
        // filled holds one character per position in element order, so next walks through it
        // alongside the positions.
        char32_t character = (*filled)[next++];
        if (character == U'\0') {
            AppendUtf8(out, blank_);
            continue;
        }
        std::string one;
        AppendUtf8(one, character);
        // Case changes apply only to data characters, never to literals or to the blank.
        if (element.caseChange == CaseChange::Upper) {
            one = UpperCase(one);
        } else if (element.caseChange == CaseChange::Lower) {
            one = LowerCase(one);
        }
        out += one;
    }
    return out;
}

std::string EditMask::FormatFirstFitting(const std::vector<EditMask>& masks,
                                         std::string_view data) {
    // Order decides between masks that fit, so list the masks in the order they should be tried.
    // Each data string is filled twice, once by Fits and once by Format.
    for (const EditMask& mask : masks) {
        if (mask.Fits(data)) {
            return mask.Format(data);
        }
    }
    return std::string(data);
}

}  // namespace trevolan::report
