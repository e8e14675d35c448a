/*
 * Tests the text helpers: the key=value lookup, character-based search, hashing, zero padding,
 * character filtering and UTF-8 byte-order-mark detection. Positions and lengths are counted in
 * characters rather than bytes, and most cases include accented letters to show this.
 */
#include "foundation/text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/bom_preamble.h"

namespace trevolan {
namespace {

using namespace std::string_literals;

// Names match without regard to case, accents included, but must start the line and are not
// trimmed. Lines may end in CR, LF or CRLF. The value is everything after the first '='. A NUL
// ends the text, and a line without '=' is skipped.
TEST(GetValueFromTextTest, FindsTheFirstMatchingNameAndKeepsTheValueWhole) {
    const struct {
        std::string text;
        std::string name;
        std::string value;
    } cases[] = {
        {"A=1\r\na=2", "a", "1"},
        {"QtdeCopias=2", "qtdecopias", "2"},
        {"Ação=sim", "AÇÃO", "sim"},
        {"SalvarComo=C:\\a=b.pdf", "SalvarComo", "C:\\a=b.pdf"},
        {" A=1", "A", ""},
        {"A =1", "A", ""},
        {"b= 2 ", "b", " 2 "},
        {"x=1\ry=2\nz=3\r\nw=4", "y", "2"},
        {"x=1\ry=2\nz=3\r\nw=4", "z", "3"},
        {"x=1\ry=2\nz=3\r\nw=4", "w", "4"},
        {"A=1\0B=2"s, "B", ""},
        {"k=", "k", ""},
        {"k\r\nk=valor", "k", "valor"},
        {"", "k", ""},
        {"=vazio", "", "vazio"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text + " / " + testCase.name);
        EXPECT_EQ(GetValueFromText(testCase.text, testCase.name), testCase.value);
    }
}

// Positions are 1-based characters, and 0 means not found or an empty needle.
TEST(TextHelpersTest, PosWideFindsCaseSensitiveCharacterPositions) {
    EXPECT_EQ(PosWide("b", "abc"), 2);
    EXPECT_EQ(PosWide("B", "abc"), 0);
    EXPECT_EQ(PosWide("", "abc"), 0);
    EXPECT_EQ(PosWide("a", ""), 0);
    // "ação" is four characters but six bytes, so "<nNF>" is found at character 5.
    EXPECT_EQ(PosWide("<nNF>", "ação<nNF>1</nNF>"), 5);
    EXPECT_EQ(PosWide("x", "abc"), 0);
}

TEST(TextHelpersTest, HashStringIsTheElfHashOverUtf16Units) {
    const struct {
        std::string text;
        std::int32_t hash;
    } cases[] = {
        {"", 0},
        {"A", 65},
        {"CURRENT_USER_STORE", 23487845},
        {"SMART_CARD_USER_STORE", 146169013},
        {"São Paulo", 22473615},
        {"ação", 460191},
        {"\xF0\x9F\x98\x80", 942544},  // one code point, two UTF-16 units
    };
    // A four-byte character counts as two UTF-16 units; each hash stays below 2^28.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(HashString(testCase.text), testCase.hash);
        EXPECT_LT(HashString(testCase.text), 1 << 28);
    }
}

TEST(TextHelpersTest, PadLeftZerosCountsCharactersAndNeverCuts) {
    EXPECT_EQ(PadLeftZeros("123", 2), "123");
    EXPECT_EQ(PadLeftZeros("123", 3), "123");
    EXPECT_EQ(PadLeftZeros("", 3), "000");
    EXPECT_EQ(PadLeftZeros("7", 9), "000000007");
    // "ção" is three characters, so only two zeros are added; a longer text is never cut.
    EXPECT_EQ(PadLeftZeros("ção", 5), "00ção");
}

TEST(TextHelpersTest, KeepOnlyCharsKeepsAllowedCharactersInOrder) {
    EXPECT_EQ(KeepOnlyChars("12.345.678/0001-90", "0123456789"), "12345678000190");
    EXPECT_EQ(KeepOnlyChars("aAbB", "ab"), "ab");
    // The match is case-sensitive and works on multi-byte characters.
    EXPECT_EQ(KeepOnlyChars("çaÇbç", "ç"), "çç");
    EXPECT_EQ(KeepOnlyChars("abc", ""), "");
}

TEST(BomPreambleTest, DetectsTheMarkAndPointsJustAfterIt) {
    const std::string mark = TBOMPreamble::GetUTF8();
    EXPECT_EQ(mark, "\xEF\xBB\xBF");

    // Position starts as -7 so that each check can show whether it was written.
    int position = -7;
    EXPECT_TRUE(TBOMPreamble::HasPreamble(mark + "<?xml", mark, position));
    // Position 4 is the 1-based index just after the three-byte mark.
    EXPECT_EQ(position, 4);

    position = -7;
    EXPECT_TRUE(TBOMPreamble::HasPreamble("\uFEFF<NFe/>", mark, position));
    EXPECT_EQ(position, 4);

    // A partial mark, no mark or empty text returns false and leaves the position untouched.
    for (const std::string& text : {"\xEF\xBB"s, "<?xml"s, ""s}) {
        position = -7;
        EXPECT_FALSE(TBOMPreamble::HasPreamble(text, mark, position));
        EXPECT_EQ(position, -7);
    }
    // An empty mark never matches.
    EXPECT_FALSE(TBOMPreamble::HasPreamble("abc", "", position));
    EXPECT_EQ(position, -7);
}

}  // namespace
}  // namespace trevolan
