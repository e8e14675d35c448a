/*
 * Unit tests of the DANFE value helpers: money formatting with Brazilian separators, decoding of a
 * tag's escaped value, line splitting, the split of the additional information into its box and a
 * continuation, due dates, volume numbers and the removal of XML declarations. Most tests run a
 * table of inputs against expected outputs and stream the failing input or case name with each
 * expectation, so one failure names its row.
 */
#include "danfe/danfe_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "platform/exception.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// A point turns into the decimal comma and groups the integer part in threes; without a point the
// text is returned as is, so "1000" keeps no separator. The sign stays ahead of the groups, and an
// empty integer part stays empty, so ".5" gives ",5".
TEST(FormataValorTest, DecimalCommaAndThousandsOnlyWhereThereIsAPoint) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"1234567.89", "1.234.567,89"},
        {"123456.7", "123.456,7"},
        {"123.45", "123,45"},
        {"0.00", "0,00"},
        {"10.0000", "10,0000"},
        {"1000", "1000"},
        {"", ""},
        {"1234.5", "1.234,5"},
        {"-123456.78", "-123.456,78"},
        {".5", ",5"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(FormataValor(value), expected) << value;
}

TEST(DecodedTagValueTest, DecodesWhatTheRawValueEscapes) {
    // Named entities and the numeric reference are both decoded.
    EXPECT_EQ(DecodedTagValue("cProd", "<cProd>A&amp;B &lt;1&gt; &#231;</cProd>"), "A&B <1> ç");
    // A start tag with attributes is not found: the value then runs from the character after
    // the tag's length plus one, as ExtraiValorTag reads it.
    EXPECT_EQ(DecodedTagValue("cProd", "<cProd attr=\"1\">x</cProd>"), " attr=\"1\">x");
    // A tag that is absent from the text gives an empty value.
    EXPECT_EQ(DecodedTagValue("nDup", "<x/>"), "");
}

// CR, LF and CR LF each end a line, and a final break adds no empty line: "A\n\nB\r\r" gives "A",
// the empty line between the two LFs, "B", and one empty line for the text between the two CRs.
TEST(SplitLinesTest, FollowsStringListRules) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_EQ(SplitLines("A"), Lines{"A"});
    EXPECT_EQ(SplitLines("A\r\n"), Lines{"A"});
    EXPECT_EQ(SplitLines("\r\n"), Lines{""});
    EXPECT_EQ(SplitLines("A\rB\nC\r\nD"), (Lines{"A", "B", "C", "D"}));
    EXPECT_EQ(SplitLines("A\n\nB\r\r"), (Lines{"A", "", "B", ""}));
}

std::string Repeat(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

TEST(QuebraInfCplTest, SplitsTheBoxFromItsContinuation) {
    const std::string heading = "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES\r\n";
    std::string tenLines;
    std::string boxOfSeven;
    std::string lastThree;
    for (int i = 0; i < 10; ++i) {
        const std::string line = "Linha " + std::to_string(i) + "...";
        tenLines += line + "\r\n";
        (i < 7 ? boxOfSeven : lastThree) += line + "\r\n";
    }
    const std::string line150 = Repeat("0123456789", 15);
    const std::string accented80 = Repeat("ã", 80);

    struct Case {
        std::string name;
        std::string text;
        int columns;
        int rows;
        std::string box;
        std::string continuation;
    };
    // Worked cases: a 150-character line at 68 columns cuts into 68, 68 and 14 characters, three
    // rows that fit in seven; with no rows everything moves to the continuation; ten x at four
    // columns and two rows fill the box with two rows of four, and the last two x head the
    // continuation; 80 'ã' cut at 68 characters, not at 68 bytes.
    const Case cases[] = {
        {"ten lines of ten", tenLines, 68, 7, boxOfSeven, heading + lastThree},
        {"one line of 150", line150, 68, 7,
         line150.substr(0, 68) + "\r\n" + line150.substr(68, 68) + "\r\n" + line150.substr(136) +
             "\r\n",
         ""},
        {"no rows", "A\r\nB", 68, 0, "", heading + "A\r\nB\r\n"},
        {"negative rows", "A", 68, -1, "", heading + "A\r\n"},
        {"empty", "", 68, 7, "", ""},
        {"lines end at CR, LF and CR LF", "A\rB\nC", 68, 7, "A\r\nB\r\nC\r\n", ""},
        {"empty lines leave the box", "A\r\n\r\n\r\nB", 68, 7, "A\r\nB\r\n", ""},
        {"empty lines stay in the continuation", "A\r\nB\r\n\r\nC", 68, 2, "A\r\nB\r\n",
         heading + "\r\nC\r\n"},
        {"the rest of a cut line heads the continuation", Repeat("x", 10), 4, 2, "xxxx\r\nxxxx\r\n",
         heading + "xx\r\n"},
        {"characters, not bytes", accented80, 68, 7,
         Repeat("ã", 68) + "\r\n" + Repeat("ã", 12) + "\r\n", ""},
        {"no column limit below one", line150, 0, 7, line150 + "\r\n", ""},
        {"negative column limit", "abc", -5, 1, "abc\r\n", ""},
    };
    for (const Case& test : cases) {
        const InfCplParts parts = QuebraInfCpl(test.text, test.columns, test.rows);
        EXPECT_EQ(parts.box, test.box) << test.name;
        EXPECT_EQ(parts.continuation, test.continuation) << test.name;
        // The box must stay valid UTF-8, so no cut may fall inside a multi-byte character.
        EXPECT_TRUE(IsValidUtf8(parts.box)) << test.name;
    }
}

TEST(FormatDueDateTest, RebuildsByPositionWithoutChecks) {
    // Day, month and year are taken by position: with "2011-12" the day is empty, giving
    // "/12/2011".
    EXPECT_EQ(FormatDueDate("2011-12-05"), "05/12/2011");
    EXPECT_EQ(FormatDueDate(""), "");
    EXPECT_EQ(FormatDueDate("2011-12"), "/12/2011");
}

TEST(VolumeNumbersTest, ParseTheDanfeFormAndWriteADecimalComma) {
    EXPECT_DOUBLE_EQ(ParseDanfeNumber("1.234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(ParseDanfeNumber("10,500"), 10.5);
    EXPECT_DOUBLE_EQ(ParseDanfeNumber("3"), 3);
    // A failed parse throws EConvertError whose message quotes the input.
    for (const char* bad : {"", "abc", "1,2,3", "1;5"}) {
        try {
            ParseDanfeNumber(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(),
                      "'" + std::string(bad) + "' não é um valor de ponto flutuante válido");
        }
    }

    EXPECT_EQ(FormatGeneralNumber(5), "5");
    EXPECT_EQ(FormatGeneralNumber(2.5), "2,5");
    // The general format gives the shortest form, so 0.1 + 0.2 prints as "0,3", and large values
    // use an exponent.
    EXPECT_EQ(FormatGeneralNumber(0.1 + 0.2), "0,3");
    EXPECT_EQ(FormatGeneralNumber(1e20), "1E20");

    EXPECT_EQ(FormatWeight(11.75), "11,750");
    // Weights keep three decimals and drop the leading zero; 0.0005 rounds up to ",001".
    EXPECT_EQ(FormatWeight(0.5), ",500");
    EXPECT_EQ(FormatWeight(1234.5), "1234,500");
    EXPECT_EQ(FormatWeight(0.0005), ",001");
}

TEST(VolumeNumbersTest, DoNotDependOnTheProcessLocale) {
    // With the process locale switched, the same results prove that parsing and formatting set
    // their own separators; the test is skipped where the locale is not installed.
    testing::ScopedLocale locale("pt_BR.UTF-8");
    if (!locale.Available()) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    EXPECT_DOUBLE_EQ(ParseDanfeNumber("1.234,5"), 1234.5);
    EXPECT_EQ(FormatGeneralNumber(2.5), "2,5");
    EXPECT_EQ(FormatWeight(11.75), "11,750");
    EXPECT_EQ(FormataValor("1234.5"), "1.234,5");
}

TEST(RemoveXmlDeclarationsTest, RemovesEveryDeclarationAndNothingElse) {
    // Only a complete "<?xml ...?>" declaration goes, wherever it stands; the text around it, a
    // "<?xml-stylesheet" instruction and an unterminated declaration all stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<a/>"},
        {"<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n<a/>", "\r\n<a/>"},
        {"<a/><?xml version=\"1.0\"?><b/>", "<a/><b/>"},
        {"<?xml-stylesheet href=\"x.xsl\"?><a/>", "<?xml-stylesheet href=\"x.xsl\"?><a/>"},
        {"<?xml version=\"1.0\"", "<?xml version=\"1.0\""},
        {"<a>no declaration</a>", "<a>no declaration</a>"},
        {"?<a>?<?</a><?xml?><b>x?</b>", "?<a>?<?</a><b>x?</b>"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(RemoveXmlDeclarations(text), expected) << text;
    }
}

}  // namespace
}  // namespace trevolan
