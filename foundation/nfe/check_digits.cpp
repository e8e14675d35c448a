/*
 * Computes check digits for CPF, CNPJ, GTIN and municipality codes, plus the modulus-11 digit used
 * by access keys. Most checks split the text into whole UTF-8 characters and convert each through
 * DigitValue, so a stray non-digit raises intact. ValidaCNPJ instead keeps only ASCII digits and
 * reads them directly.
 */
#include "foundation/nfe/check_digits.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/text/text_helpers.h"
#include "platform/convert.h"

namespace trevolan {
namespace {

// The UTF-8 characters of a text, so that a non-digit is reported whole.
std::vector<std::string_view> Characters(std::string_view text) {
    // A byte whose top two bits are not 10 starts a new character, so a two-byte "é" stays one
    // element. The empty text yields an empty list.
    std::vector<std::string_view> characters;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            characters.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return characters;
}

// The class library's conversion of one character: anything but a digit raises.
int DigitValue(std::string_view character) {
    if (character.size() == 1 && character[0] >= '0' && character[0] <= '9')
        return character[0] - '0';
    return StrToInt(character);
}

bool AllEqualTo(const std::vector<std::string_view>& characters, std::string_view reference) {
    return std::all_of(characters.begin(), characters.end(),
                       [reference](std::string_view character) { return character == reference; });
}

// (11 - sum mod 11) mod 11 mod 10: a remainder of 0 or 1 gives 0.
int CpfDigit(const std::vector<std::string_view>& characters, std::size_t count) {
    int sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += DigitValue(characters[i]) * static_cast<int>(count + 1 - i);
    // For "11144477735" with count 9, weights 10 down to 2 sum to 162, remainder 8, digit 3. With
    // count 10, weights 11 down to 2 sum to 204, remainder 6, digit 5.
    return (11 - sum % 11) % 11 % 10;
}

template <std::size_t N>
int CnpjDigit(const std::string& digits, const std::array<int, N>& weights) {
    int sum = 0;
    for (std::size_t i = 0; i < N; ++i) sum += (digits[i] - '0') * weights[i];
    // A remainder of 0 gives 11 and a remainder of 1 gives 10; both map to 0.
    const int digit = 11 - sum % 11;
    return digit >= 10 ? 0 : digit;
}

constexpr std::array<int, 9> kAlwaysAcceptedMunicipalities = {
    2101919, 2201988, 2202251, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962};

}  // namespace

std::string Modulo11(std::string_view digits, int maxWeight, Modulo11Result result) {
    const auto characters = Characters(digits);
    int sum = 0;
    int weight = 2;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        sum += DigitValue(*it) * weight;
        weight = weight >= maxWeight ? 2 : weight + 1;
    }
    const int remainder = sum % 11;
    if (result == Modulo11Result::Remainder) return IntToStr(remainder);
    return remainder <= 1 ? "0" : IntToStr(11 - remainder);
}

bool ValidaCPF(std::string_view cpf) {
    std::string text(cpf);
    // Each pass removes only the first occurrence, so at most two dots and one hyphen go. Any
    // other separator stays and counts as a character.
    for (const char punctuation : {'.', '.', '-'}) {
        const auto position = text.find(punctuation);
        if (position != std::string::npos) text.erase(position, 1);
    }
    const auto characters = Characters(text);
    const auto original = Characters(cpf);
    // This compares against the first character of the unstripped text, so "111.111.111-11" is
    // refused. The empty text is refused too, since all_of holds on an empty list.
    if (AllEqualTo(characters, original.empty() ? std::string_view() : original.front()))
        return false;
    // Only the first eleven characters are read; anything after them is ignored.
    if (characters.size() < 11) return false;
    if (CpfDigit(characters, 9) != DigitValue(characters[9])) return false;
    return CpfDigit(characters, 10) == DigitValue(characters[10]);
}

bool ValidaCNPJ(std::string_view cnpj) {
    const std::string digits = KeepOnlyChars(cnpj, "0123456789");
    if (digits.size() != 14) return false;
    // All fourteen digits the same is refused, even though "00000000000000" has matching check
    // digits.
    if (digits.find_first_not_of(digits[0]) == std::string::npos) return false;
    static constexpr std::array<int, 12> firstWeights = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr std::array<int, 13> secondWeights = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return CnpjDigit(digits, firstWeights) == digits[12] - '0' &&
           CnpjDigit(digits, secondWeights) == digits[13] - '0';
}

bool ValidaGTIN(std::string_view gtin) {
    const auto characters = Characters(gtin);
    if (characters.empty()) return true;
    const std::size_t length = characters.size();
    if (length != 8 && length != 12 && length != 13 && length != 14 && length != 18) return false;
    if (gtin.find_first_not_of('0') == std::string_view::npos) return false;
    int sum = 0;
    int weight = 3;
    // The loop starts at the second-to-last character with weight 3 and alternates 1 and 3
    // leftwards. For "96385074", the sum is 86 and (10 - 6) % 10 = 4, matching the last digit.
    for (std::size_t i = length - 1; i-- > 0;) {
        sum += DigitValue(characters[i]) * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10 == DigitValue(characters[length - 1]);
}

bool ValidaCodigoMunicipio(std::string_view codigo) {
    // A non-numeric code raises here, before the list or the digit is consulted.
    const int code = StrToInt(codigo);
    if (std::find(kAlwaysAcceptedMunicipalities.begin(), kAlwaysAcceptedMunicipalities.end(),
                  code) != kAlwaysAcceptedMunicipalities.end())
        return true;
    const auto characters = Characters(codigo);
    if (characters.size() < 7) return false;
    int sum = 0;
    // Positions from the left weigh 1, 2, 1, ..., and a product over 9 loses 9. For "1234566":
    // 1+4+3+8+5+3 = 24 and (10 - 4) % 10 = 6, matching.
    for (std::size_t i = 0; i < 6; ++i) {
        const int product = DigitValue(characters[i]) * (i % 2 == 0 ? 1 : 2);
        sum += product > 9 ? product - 9 : product;
    }
    return (10 - sum % 10) % 10 == DigitValue(characters[6]);
}

bool DentroDaTolerancia(long double value, long double reference, long double tolerance) {
    // A negative tolerance makes the range empty, so the result is then always false.
    return reference - tolerance <= value && value <= reference + tolerance;
}

}  // namespace trevolan
