/*
 * Tests TvlxCriptografia and the pin_scrambler internals. Encrypt maps each PIN character through
 * paired alphabets with Substitute and inserts a 19-character marker. Decrypt reverses this and
 * returns text without the marker unchanged. The alphabet tests check the properties the round
 * trip depends on.
 */
#include "foundation/text/pin_scrambler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/text/pin_scrambler_p.h"
#include "platform/text.h"

namespace trevolan {
namespace {

using namespace pin_scrambler;

// Every character a PIN may hold: all of the alphabets but the partnerless last one.
std::u16string PinCharacters() {
    std::u16string characters;
    characters += kFirstPairLeft;
    characters += kSecondPairLeft;
    return characters;
}

// These sizes and character rules are fixed by the stored format.
TEST(PinScramblerTextsTest, AlphabetsHoldTheStoredFormatsProperties) {
    EXPECT_EQ(kMarker.size(), 19u);
    EXPECT_EQ(kFirstPairLeft.size(), 38u);
    EXPECT_EQ(kFirstPairRight.size(), 39u);
    EXPECT_EQ(kSecondPairLeft.size(), 36u);
    EXPECT_EQ(kSecondPairRight.size(), 36u);
    for (std::u16string_view alphabet :
         {kFirstPairLeft, kFirstPairRight, kSecondPairLeft, kSecondPairRight}) {
        // No alphabet repeats a character, so the substitution is one to one.
        EXPECT_EQ(std::set<char16_t>(alphabet.begin(), alphabet.end()).size(), alphabet.size());
        // Every character is printable ASCII other than space and is neither quote sign.
        for (char16_t c : alphabet) {
            EXPECT_GT(c, u' ');
            EXPECT_LT(c, 0x7F);
            EXPECT_NE(c, u'"');
            EXPECT_NE(c, u'\'');
        }
    }
    const std::u16string pinCharacters = PinCharacters();
    for (char16_t c : pinCharacters) {
        const std::u16string once = Substitute(std::u16string(1, c));
        ASSERT_EQ(once.size(), 1u) << static_cast<int>(c);
        EXPECT_NE(once[0], kFirstPairRight.back());
        // Substitute is its own inverse, so applying it twice returns the original character.
        EXPECT_EQ(Substitute(once), std::u16string(1, c)) << static_cast<int>(c);
    }
    // The marker is made only of PIN characters.
    for (char16_t c : kMarker) EXPECT_NE(pinCharacters.find(c), std::u16string::npos);
}

TEST(PinScramblerTest, RoundTripsPinsOfEveryLengthAndCharacter) {
    const std::u16string characters = PinCharacters();
    for (std::size_t length = 1; length <= 12; ++length) {
        for (std::size_t start = 0; start < characters.size(); start += 7) {
            std::u16string pin16;
            for (std::size_t i = 0; i < length; ++i)
                pin16 += characters[(start + i * 11) % characters.size()];
            const std::string pin = Utf16ToUtf8(pin16);
            SCOPED_TRACE(pin);
            const std::string scrambled = TvlxCriptografia::Encrypt(pin);
            EXPECT_NE(scrambled, pin);
            // The scrambled text is exactly the marker's 19 characters longer than the PIN.
            EXPECT_EQ(scrambled.size(), pin.size() + 19);
            // Encrypt leaves an already scrambled text as it is.
            EXPECT_EQ(TvlxCriptografia::Encrypt(scrambled), scrambled);
            EXPECT_EQ(TvlxCriptografia::Decrypt(scrambled), pin);
        }
    }
}

// The marker goes after half the PIN's length, with halves rounded to the even neighbour: 3 gives
// 1.5 and position 2, 5 gives 2.5 and position 2, 7 gives 3.5 and position 4.
TEST(PinScramblerTest, MarkerGoesAfterHalfTheLengthRoundedToEven) {
    const struct {
        std::string pin;
        std::size_t markerPosition;
    } cases[] = {
        {"7", 0}, {"123", 2}, {"12345", 2}, {"1234567", 4}, {"12345678", 4}, {"AB", 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.pin);
        std::u16string expected = Utf8ToUtf16(testCase.pin);
        expected.insert(testCase.markerPosition, kMarker);
        // Substitute undoes the character mapping, leaving the plain PIN with the marker inserted
        // at its position.
        EXPECT_EQ(Substitute(Utf8ToUtf16(TvlxCriptografia::Encrypt(testCase.pin))), expected);
    }
}

TEST(PinScramblerTest, PlainAndEmptyTextsPassThrough) {
    // None of these holds the marker, so Decrypt returns each as it is.
    for (const std::string text : {"", "1234", "senha com espaço", "~"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TvlxCriptografia::Decrypt(text), text);
    }
    EXPECT_EQ(TvlxCriptografia::Encrypt(""), "");
}

TEST(PinScramblerTest, CharactersOutsideTheAlphabetsAreDropped) {
    // The space and é are lost in the round trip; only the four digits come back.
    EXPECT_EQ(TvlxCriptografia::Decrypt(TvlxCriptografia::Encrypt("12 34é")), "1234");
}

}  // namespace
}  // namespace trevolan
