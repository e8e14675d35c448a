#include <gtest/gtest.h>

#include <string>

#include "foundation/nfe/check_digits.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

struct DigitCase {
    const char* text;
    bool valid;
};

TEST(Modulo11Test, WeightsCycleFromTheRightAndTheTwoResultForms) {
    struct Case {
        const char* digits;
        int maxWeight;
        Modulo11Result result;
        const char* expected;
    } const cases[] = {
        // 5 * 2 = 10: the bare remainder is two characters.
        {"5", 9, Modulo11Result::Remainder, "10"},
        {"5", 9, Modulo11Result::CheckDigit, "1"},
        // Remainders 0 and 1 give the digit 0.
        {"0", 9, Modulo11Result::CheckDigit, "0"},
        {"6", 9, Modulo11Result::CheckDigit, "0"},  // 12 mod 11 = 1
        {"1", 9, Modulo11Result::CheckDigit, "9"},
        // Nine ones: 2+3+...+9+2 = 46, remainder 2 -> 9; a tenth one adds weight 3: 49 -> 6.
        // With highest weight 4 the cycle restarts sooner: 2+3+4+2+3+4+2+3+4 = 27 -> 5 -> 6.
        {"111111111", 9, Modulo11Result::CheckDigit, "9"},
        {"1111111111", 9, Modulo11Result::CheckDigit, "6"},
        {"111111111", 4, Modulo11Result::CheckDigit, "6"},
        {"111111111", 4, Modulo11Result::Remainder, "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Modulo11(c.digits, c.maxWeight, c.result), c.expected)
            << c.digits << " max " << c.maxWeight;
}

TEST(Modulo11Test, NonDigitRaisesTheConversionError) {
    EXPECT_THROW(Modulo11("12a4", 9, Modulo11Result::CheckDigit), EConvertError);
}

TEST(ValidaCPFTest, Table) {
    const DigitCase cases[] = {
        {"111.444.777-35", true},
        {"11144477735", true},
        {"529.982.247-25", true},
        {"98765432100", true},
        {"111.444.777-35999", true},  // characters after the eleventh are not looked at
        {"111.444.777-36", false},
        {"111.444.777-25", false},
        {"111.111.111-11", false},  // one repeated digit satisfies the weights but is refused
        {"00000000000", false},
        {"1114447773", false},  // too short
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaCPF(c.text), c.valid) << c.text;
}

TEST(ValidaCPFTest, OnlyTwoDotsAndOneHyphenAreRemoved) {
    // The third dot stays in place of a digit and fails the conversion.
    EXPECT_THROW(ValidaCPF("1.1.1.44477735"), EConvertError);
    EXPECT_THROW(ValidaCPF("111.444.77A-35"), EConvertError);
}

TEST(ValidaCNPJTest, Table) {
    const DigitCase cases[] = {
        {"11.222.333/0001-81", true},       {"11222333000181", true},
        {"60.701.190/0001-04", true},       {"00.000.000/0001-91", true},
        {"CNPJ 11.222.333/0001-81.", true},  // only the digits count
        {"11.222.333/0001-82", false},      {"11.222.333/0001-71", false},
        {"1122233300018", false},           {"112223330001811", false},
        {"00000000000000", false},          {"11111111111111", false},
        {"99.999.999/9999-99", false},      {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaCNPJ(c.text), c.valid) << c.text;
}

TEST(ValidaGTINTest, Table) {
    const DigitCase cases[] = {
        {"", true},
        {"96385074", true},            // GTIN-8
        {"036000291452", true},        // GTIN-12
        {"4006381333931", true},       // GTIN-13
        {"10012345678902", true},      // GTIN-14
        {"106141411234567897", true},  // SSCC
        {"4006381333932", false},
        {"4006381333930", false},
        {"00000000", false},
        {"0000000000000", false},
        {"40063813339", false},  // 11 digits
        {"1234567", false},
        {"1061414112345678970", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaGTIN(c.text), c.valid) << c.text;
}

TEST(ValidaGTINTest, NonDigitOfAnAcceptedLengthRaises) {
    EXPECT_THROW(ValidaGTIN("400638133393A"), EConvertError);
    EXPECT_THROW(ValidaGTIN("4006381 33931"), EConvertError);
}

TEST(ValidaCodigoMunicipioTest, Table) {
    const DigitCase cases[] = {
        {"3550308", true},  // São Paulo
        {"3304557", true},  // Rio de Janeiro
        {"5300108", true},  // Brasília
        {"3550307", false}, {"3550309", false},
        {"2101919", true},                      // published exception: its digit would be wrong
        {"5203962", true},  {"355030", false},  // shorter than seven
        {"35503089", true},                     // characters after the seventh are not looked at
    };
    for (const auto& c : cases) EXPECT_EQ(ValidaCodigoMunicipio(c.text), c.valid) << c.text;
}

TEST(ValidaCodigoMunicipioTest, WhatIsNotANumberRaises) {
    EXPECT_THROW(ValidaCodigoMunicipio(""), EConvertError);
    EXPECT_THROW(ValidaCodigoMunicipio("35A0308"), EConvertError);
    // The whole code converts (a leading blank is accepted), but a blank is no digit.
    EXPECT_THROW(ValidaCodigoMunicipio(" 3550308"), EConvertError);
}

TEST(DentroDaToleranciaTest, BothEndsIncluded) {
    EXPECT_TRUE(DentroDaTolerancia(10.01, 10, 0.01));
    EXPECT_TRUE(DentroDaTolerancia(9.99, 10, 0.01));
    EXPECT_TRUE(DentroDaTolerancia(10, 10, 0));
    EXPECT_FALSE(DentroDaTolerancia(10.02, 10, 0.01));
    EXPECT_FALSE(DentroDaTolerancia(9.98, 10, 0.01));
}

}  // namespace
}  // namespace trevolan
