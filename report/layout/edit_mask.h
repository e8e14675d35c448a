#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevolan::report {

// A display format for text: "mask;literals;blank".
//
// Mask characters: 0 digit, 9 optional digit, # optional digit or sign, L letter, l optional
// letter, A letter or digit, a optional letter or digit, C any character, c optional character;
// \x writes x as it is; any other character ("." "-" "/" ":" blank) is written as it is, with no
// locale; ! right-aligns data shorter than the positions (blank positions first); > and < turn
// the following letters to upper and lower case, <> stops that.
// The second field "0" says the data holds no literals; otherwise data that already carries the
// mask's literals in place is accepted as well as bare data. The third field is the character
// shown in empty optional positions (a blank when the field is empty or missing).
//
// Data that does not fit (fewer characters than the required positions, more than all positions,
// or a character its position refuses) is returned unchanged rather than garbled; empty data
// gives empty text. Lengths count code points.
class EditMask {
public:
    explicit EditMask(std::string_view mask);

    std::string Format(std::string_view data) const;
    bool Fits(std::string_view data) const;
    std::size_t RequiredPositions() const { return requiredPositions_; }
    std::size_t Positions() const { return positions_; }

    // A list of masks chosen by the data's length (CNPJ or CPF): the first that fits formats the
    // data; when none fits the data is returned unchanged.
    static std::string FormatFirstFitting(const std::vector<EditMask>& masks,
                                          std::string_view data);

private:
    enum class CaseChange { None, Upper, Lower };
    struct Element {
        char32_t character;
        bool isPosition;
        bool required;
        CaseChange caseChange;
    };

    // The character for each position in order (U'\0' for an empty optional one), or nothing
    // when the data does not fit.
    std::optional<std::u32string> FillPositions(std::string_view data) const;
    std::optional<std::u32string> FillFromBareData(const std::u32string& data) const;

    std::vector<Element> elements_;
    std::size_t requiredPositions_ = 0;
    std::size_t positions_ = 0;
    bool rightAligned_ = false;
    bool dataHoldsLiterals_ = true;
    char32_t blank_ = U' ';
};

}  // namespace trevolan::report
