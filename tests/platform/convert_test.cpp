/*
 * Pins the text-to-number and number-to-text conversions against fixed tables. Integer parsing is
 * checked with its optional leading blanks, sign and hex prefixes, its exact error text and
 * exception class, and the 64-bit range. Boolean parsing from numbers and words, dot-only decimal
 * parsing, and Brazilian formatting with dot thousands and comma decimals are checked too. Each
 * table row is a worked case the conversion must reproduce. The locale test reruns the Brazilian
 * table under a pt_BR process locale to show that formatting and parsing do not read it.
 */
#include "platform/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/test_support.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

TEST(ConvertTest, StrToIntFollowsDelphiRules) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading blanks are accepted, and "$", "0x", "0X" and a bare "x" all select hex, so "$1F"
    // reads 1*16+15 = 31. A sign may come before the prefix, as in "-$A" = -10. The minimum is
    // written -2147483647 - 1 because the literal 2147483648 does not fit an int before it is
    // negated.
    const Case cases[] = {
        {"0", 0},          {"12", 12},       {" 12", 12},      {"   -7", -7},
        {"+5", 5},         {"007", 7},       {"$1F", 31},      {"$1f", 31},
        {"0x10", 16},      {"0X10", 16},     {"x10", 16},      {"-0x10", -16},
        {"-$A", -10},      {"2147483647", 2147483647},         {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;
}

TEST(ConvertTest, StrToIntRejectsWithTheClassLibraryText) {
    // Trailing or inner blanks fail, a leading tab fails where a leading space passes, and the
    // range edges sit one past 32 bits: 2147483648 is INT_MAX + 1 and -2147483649 is INT_MIN - 1.
    const char* const texts[] = {
        "",    " ",   "12 ", "1 2", "abc", "-",          "+",           "$",
        "0x",  "1.5", "1e3", "--1", "+-1", "2147483648", "-2147483649", "99999999999999999999",
        "$G",  "\t12", "\xD9\xA1",  // an Arabic-Indic digit is no digit here
    };
    for (const char* text : texts) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "'" << text << "' was accepted";
        } catch (const EConvertError& error) {
            // The message quotes the input as given, so the empty input yields two adjacent
            // quotes, and the class name must be EConvertError itself.
            EXPECT_EQ(error.Message(), std::string("'") + text + "' não é um valor inteiro válido");
            EXPECT_STREQ(error.ClassName(), "EConvertError");
        }
    }
    // The Def variants turn the same failures into the default. -1 is never the result of these
    // inputs, so seeing it proves the fallback was taken.
    EXPECT_EQ(StrToIntDef("12 ", -1), -1);
    EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
    EXPECT_EQ(StrToIntDef(" 8", -1), 8);
}

TEST(ConvertTest, StrToInt64CoversTheWholeRange) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    // Sixteen hex digits starting with 7 reach exactly INT64_MAX.
    EXPECT_EQ(StrToInt64("$7FFFFFFFFFFFFFFF"), INT64_MAX);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("-9223372036854775809"), EConvertError);
    // Seventeen hex digits make 16^16, which is one past what 64 bits can hold.
    EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);  // seventeen hex digits
    std::int64_t value = 5;
    // A failed Try leaves the output untouched, which is why value still reads 5 afterwards.
    EXPECT_FALSE(TryStrToInt64("x", value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(TryStrToInt64(" -3", value));
    EXPECT_EQ(value, -3);
}

TEST(ConvertTest, StrToBoolTakesNumbersAndWords) {
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_TRUE(StrToBool("1"));
    // Any non-zero number is true, including negative, hex and fractional text, while "0.0" parses
    // to zero and is false. Words match without regard to case, but a trailing blank, a longer
    // word or a one-letter abbreviation is rejected.
    EXPECT_TRUE(StrToBool("-1"));
    EXPECT_TRUE(StrToBool("$10"));
    EXPECT_TRUE(StrToBool("2.5"));
    EXPECT_FALSE(StrToBool("0.0"));
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_TRUE(StrToBool("TRUE"));
    EXPECT_FALSE(StrToBool("False"));
    for (const char* text : {"", "yes", "1 ", "truex", "T"}) {
        try {
            StrToBool(text);
            ADD_FAILURE() << "'" << text << "' was accepted";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), std::string("'") + text + "' não é um valor lógico válido");
        }
    }
    // The default decides only for unparsable text. For parsable text it is ignored, so "0" gives
    // false even against a true default.
    EXPECT_TRUE(StrToBoolDef("yes", true));
    EXPECT_FALSE(StrToBoolDef("yes", false));
    EXPECT_FALSE(StrToBoolDef("0", true));
}

TEST(ConvertTest, IntToStrAndDecimals) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-123), "-123");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    double value = 0;
    EXPECT_TRUE(TryParseDecimal("1234.56", value));
    EXPECT_DOUBLE_EQ(value, 1234.56);
    EXPECT_TRUE(TryParseDecimal(" -0.5 ", value));
    EXPECT_DOUBLE_EQ(value, -0.5);
    EXPECT_TRUE(TryParseDecimal("+2", value));
    EXPECT_DOUBLE_EQ(value, 2);
    // Only a dot separates decimals and surrounding blanks are trimmed, so " -0.5 " passes while
    // "1,5" and a doubled sign fail.
    for (const char* text : {"", "1,5", "1.2.3", "abc", "1.5x", "++1"})
        EXPECT_FALSE(TryParseDecimal(text, value)) << text;
}

struct BrazilianCase {
    double value;
    int decimals;
    const char* expected;
};

// Values round half away from zero at the requested decimals and carry into the integer part, so
// 999.999 gives "1.000,00". Every three integer digits are grouped with dots, and a result that
// rounds to zero loses its sign.
const BrazilianCase kBrazilianCases[] = {
    {0, 2, "0,00"},
    {1234.5, 2, "1.234,50"},
    {1234567.891, 2, "1.234.567,89"},
    {999.999, 2, "1.000,00"},
    {-1234.5, 2, "-1.234,50"},
    {-0.001, 2, "0,00"},  // no "-0,00"
    {0.125, 2, "0,13"},   // half away from zero, as the class library rounds
    {2.675, 2, "2,68"},   // the text the XML held, not its binary neighbour
    {1.005, 2, "1,01"},
    {2.5, 0, "3"},
    {-2.5, 0, "-3"},
    {123456, 0, "123.456"},
    {0.5, 4, "0,5000"},
    {12.3456789012, 10, "12,3456789012"},
    {1234567890123.45, 2, "1.234.567.890.123,45"},
    {0.000001, 2, "0,00"},
};

TEST(ConvertTest, FormatsBrazilianNumbers) {
    for (const BrazilianCase& c : kBrazilianCases)
        EXPECT_EQ(FormatBrazilianNumber(c.value, c.decimals), c.expected)
            << c.value << " with " << c.decimals << " decimals";
}

// The general form prints no grouping and no trailing zeros. 1/3 shows the cut at fifteen
// significant digits, and 1.5e20 and 0.00001 come out with an exponent.
TEST(ConvertTest, FormatsBrazilianGeneralNumbers) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {500.001, "500,001"}, {500, "500"},       {612.345, "612,345"}, {0.5, "0,5"},
        {-2.25, "-2,25"},     {0, "0"},           {1.0 / 3, "0,333333333333333"},
        {1.5e20, "1,5E20"},   {0.00001, "1E-5"},  {123456789012345.0, "123456789012345"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatBrazilianGeneral(c.value), c.expected) << c.value;
}

TEST(ConvertTest, NumbersIgnoreTheProcessLocale) {
    testing::ScopedLocale locale("pt_BR.UTF-8");
    // A missing locale skips rather than fails, so a pass there shows nothing about locale
    // independence.
    if (!locale.Available()) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    for (const BrazilianCase& c : kBrazilianCases)
        EXPECT_EQ(FormatBrazilianNumber(c.value, c.decimals), c.expected) << c.value;
    EXPECT_EQ(FormatBrazilianGeneral(500.001), "500,001");
    double value = 0;
    EXPECT_TRUE(TryParseDecimal("1234.56", value));
    EXPECT_DOUBLE_EQ(value, 1234.56);
    // Under pt_BR the comma is the local decimal mark, so this rejection shows the parser still
    // takes only the dot.
    EXPECT_FALSE(TryParseDecimal("1234,56", value));
    EXPECT_EQ(StrToInt(" 12"), 12);
    EXPECT_EQ(IntToStr(-1234567), "-1234567");
}

TEST(ExceptionTest, CarriesClassNamesAndMessages) {
    const EAbort abort;
    // A default-built EAbort carries a fixed message, and what() returns the same text as
    // Message().
    EXPECT_EQ(abort.Message(), "Operation aborted");
    EXPECT_STREQ(abort.what(), "Operation aborted");
    EXPECT_STREQ(abort.ClassName(), "EAbort");
    Exception base("S\xC3\xA3o Paulo");
    EXPECT_STREQ(base.ClassName(), "Exception");
    // SetMessage replaces the text that what() returns afterwards.
    base.SetMessage("outro");
    EXPECT_STREQ(base.what(), "outro");
}

}  // namespace
}  // namespace trevolan
