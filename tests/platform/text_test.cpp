#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace trevolan {
namespace {

// "São Paulo" and friends: every accented letter is two bytes in UTF-8.
const std::string kCity = "S\xC3\xA3o Paulo";         // São Paulo
const std::string kAccented = "a\xC3\xA7\xC3\xA3o";   // ação
const std::string kEuroSign = "\xE2\x82\xAC";         // €
const std::string kClef = "\xF0\x9D\x84\x9E";         // U+1D11E, outside the 16-bit plane

TEST(TextTest, CountsCodePointsNotBytes) {
    EXPECT_EQ(CodePointCount(""), 0u);
    EXPECT_EQ(CodePointCount(kCity), 9u);
    EXPECT_EQ(CodePointCount(kAccented), 4u);
    EXPECT_EQ(CodePointCount(kEuroSign + kClef), 2u);
    EXPECT_EQ(ByteOffsetOfCodePoint(kAccented, 2), 3u);
    EXPECT_EQ(ByteOffsetOfCodePoint(kAccented, 4), kAccented.size());
    EXPECT_EQ(ByteOffsetOfCodePoint(kAccented, 99), kAccented.size());
}

TEST(TextTest, QuotedExcerptsAreShortAndPrintable) {
    struct Case {
        std::string text;
        std::string expected;
    } const cases[] = {
        {"<html>\r\n\t<p>erro</p>", "<html>  \t<p>erro</p>"},
        {std::string("nulo \0\x01\x1B\x7F fim", 13), "nulo      fim"},
        {std::string(300, 'x'), std::string(200, 'x')},
        // Cut after 200 characters, not bytes, and never inside one.
        {std::string(199, 'x') + kAccented, std::string(199, 'x') + "a"},
        {kEuroSign + std::string(250, 'y'), kEuroSign + std::string(199, 'y')},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedExcerpt(c.text), c.expected) << c.text;
}

TEST(TextTest, CopyNeverThrowsAndCountsCharacters) {
    struct Case {
        std::string text;
        long long index;
        long long count;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdef", 1, 3, "abc"},
        {"abcdef", 0, 3, "abc"},     // index below 1 counts as 1
        {"abcdef", -5, 2, "ab"},
        {"abcdef", 4, 100, "def"},   // count past the end
        {"abcdef", 6, 1, "f"},
        {"abcdef", 7, 1, ""},        // index just past the end
        {"abcdef", 1000, 1, ""},
        {"abcdef", 2, 0, ""},
        {"abcdef", 2, -1, ""},
        {"", 1, 1, ""},
        {kCity, 2, 1, "\xC3\xA3"},   // the whole "ã", never half of it
        {kCity, 1, 3, "S\xC3\xA3o"},
        {kAccented, 3, 2, "\xC3\xA3o"},
        {kClef + "x", 1, 1, kClef},
        {kClef + "x", 2, 1, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Copy(c.text, c.index, c.count), c.expected)
            << c.text << " index " << c.index << " count " << c.count;
}

TEST(TextTest, PosGivesCharacterPositions) {
    EXPECT_EQ(Pos("b", "abc"), 2);
    EXPECT_EQ(Pos("abc", "abc"), 1);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("a", ""), 0);
    EXPECT_EQ(Pos("abcd", "abc"), 0);
    EXPECT_EQ(Pos("Paulo", kCity), 5);  // "ã" counts once
    EXPECT_EQ(Pos("o", kAccented), 4);
    EXPECT_EQ(Pos("b", "aBb"), 3);      // case-sensitive
    EXPECT_EQ(RightCodePoints(kCity, 5), "Paulo");
    EXPECT_EQ(RightCodePoints(kAccented, 3), "\xC3\xA7\xC3\xA3o");
    EXPECT_EQ(RightCodePoints("ab", 5), "ab");
}

TEST(TextTest, TrimStripsControlCharactersButNotAccents) {
    EXPECT_EQ(Trim(" \t\r\n\x01" + kCity + "\x1F \n"), kCity);
    EXPECT_EQ(TrimLeft("  a  "), "a  ");
    EXPECT_EQ(TrimRight("  a  "), "  a");
    EXPECT_EQ(Trim(std::string("\0a\0", 3)), "a");
    EXPECT_EQ(Trim("   "), "");
    // A non-breaking space is a character of the text, not a blank to strip.
    EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

TEST(TextTest, FoldsCaseOfAccentedLetters) {
    EXPECT_EQ(UpperCase("s\xC3\xA3o jo\xC3\xA3o \xC3\xA7\xC3\xA9\xC3\xBA"),
              "S\xC3\x83O JO\xC3\x83O \xC3\x87\xC3\x89\xC3\x9A");  // SÃO JOÃO ÇÉÚ
    EXPECT_EQ(LowerCase("A\xC3\x87\xC3\x83O"), kAccented);
    EXPECT_EQ(UpperCase("\xC3\xBF"), "\xC5\xB8");  // ÿ -> Ÿ
    EXPECT_EQ(LowerCase("\xC5\xB8"), "\xC3\xBF");
    EXPECT_EQ(UpperCase("\xC3\x9F"), "\xC3\x9F");  // ß has no one-letter capital
    EXPECT_EQ(UpperCase("\xC3\xB7"), "\xC3\xB7");  // ÷ is no letter
    EXPECT_EQ(LowerCase("\xC3\x97"), "\xC3\x97");  // × is no letter
    EXPECT_EQ(UpperCase("\xC5\x82"), "\xC5\x81");  // ł -> Ł, Latin Extended-A
    EXPECT_EQ(UpperCase(kEuroSign + kClef), kEuroSign + kClef);
    // Malformed bytes pass through unchanged rather than being lost.
    EXPECT_EQ(UpperCase("a\xFF" "b"), "A\xFF" "B");
}

TEST(TextTest, ComparesWithoutRegardToCase) {
    EXPECT_TRUE(SameText("S\xC3\x83O PAULO", kCity));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("a", "ab"));
    EXPECT_FALSE(SameText("Sao Paulo", kCity));  // accents still matter
    EXPECT_EQ(CompareText("abc", "ABD"), -1);
    EXPECT_EQ(CompareText("ABD", "abc"), 1);
    EXPECT_EQ(CompareText("abc", "ab"), 1);
    EXPECT_EQ(CompareText("ab", "abc"), -1);
    EXPECT_TRUE(StartsWithText(kCity, "s\xC3\xA3O"));
    EXPECT_FALSE(StartsWithText("S\xC3\xA3", kCity));
    EXPECT_FALSE(StartsWithText(kCity, "Sa"));
}

TEST(TextTest, ConvertsBetweenUtf8AndUtf16) {
    const std::string text = kCity + kEuroSign + kClef;
    const std::u16string units = Utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 9u + 1u + 2u);  // the clef takes a surrogate pair
    EXPECT_EQ(units[1], u'\u00E3');
    EXPECT_EQ(units[10], 0xD834);
    EXPECT_EQ(units[11], 0xDD1E);
    EXPECT_EQ(Utf16ToUtf8(units), text);
    // A lone surrogate becomes U+FFFD instead of invalid UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextTest, ValidatesUtf8) {
    EXPECT_TRUE(IsValidUtf8(kCity + kEuroSign + kClef));
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));       // U+FFFD itself is valid
    EXPECT_FALSE(IsValidUtf8("S\xE3o Paulo"));      // cp1252 "ã"
    EXPECT_FALSE(IsValidUtf8("\xC3"));              // cut short
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // encoded surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(TextTest, DecodesWindows1252) {
    EXPECT_EQ(Windows1252ToUtf8("S\xE3o Paulo"), kCity);
    EXPECT_EQ(Windows1252ToUtf8("\x80\x96\x9C"), kEuroSign + "\xE2\x80\x93\xC5\x93");  // € – œ
    EXPECT_EQ(Utf8ToWindows1252(kCity + kEuroSign), "S\xE3o Paulo\x80");
    EXPECT_EQ(Utf8ToWindows1252("\xE2\x82\xBD" + kClef), "??");  // no place in the page
}

TEST(TextTest, DecodesFileBytesByMarkThenUtf8ThenWindows1252) {
    const std::string expected = kCity + "\r\n";
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF" + expected), expected);
    EXPECT_EQ(DecodeTextBytes(expected), expected);
    EXPECT_EQ(DecodeTextBytes("S\xE3o Paulo\r\n"), expected);
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFES\x00\xE3\x00o\x00", 8)), "S\xC3\xA3o");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFE\xFF\x00S\x00\xE3\x00o", 8)), "S\xC3\xA3o");
    EXPECT_EQ(DecodeTextBytes(std::string("\xFF\xFE\x34\xD8\x1E\xDD", 6)), kClef);
    EXPECT_EQ(DecodeTextBytes(""), "");
    EXPECT_EQ(DecodeTextBytes("\xEF\xBB\xBF"), "");
}

TEST(TextTest, ReplacesEveryOccurrenceOnce) {
    EXPECT_EQ(ReplaceAll("a%sb%s", "%s", "%s%s"), "a%s%sb%s%s");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "x"), "");
}

}  // namespace
}  // namespace trevolan
