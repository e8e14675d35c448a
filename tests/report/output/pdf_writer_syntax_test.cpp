/*
 * Checks the PDF syntax helpers against fixed expectations. Each helper appends to a string that
 * already holds text, and the tests compare the whole string, so a helper that overwrote or
 * trimmed the prefix would fail.
 */
#include "report/output/pdf_writer_syntax.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace trevolan::report {
namespace {

TEST(PdfWriterSyntaxTest, NumbersKeepTheirDecimalsWithoutTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // The cases trace the rounding. 0.0625 at 3 decimals becomes 0.063, not 0.062. -0.0004 rounds
    // to zero and is written "0" with no sign. 0.99996 at 4 decimals carries into "1". A value as
    // large as 1e20, and NaN, both come out as "0".
    const Case cases[] = {
        {0, 3, "0"},
        {12.5, 3, "12.5"},
        {-3, 3, "-3"},
        {841.89, 3, "841.89"},
        {0.001, 3, "0.001"},
        {0.05, 2, "0.05"},
        {-0.0004, 3, "0"},
        {1.0001, 3, "1"},
        // Halves round away from zero.
        {0.0625, 3, "0.063"},
        {-0.0625, 3, "-0.063"},
        {0.5, 0, "1"},
        {-2.5, 0, "-3"},
        {0.99996, 4, "1"},
        {-6, 4, "-6"},
        {1234567.25, 2, "1234567.25"},
        {1e20, 3, "0"},
        {std::numeric_limits<double>::quiet_NaN(), 3, "0"},
    };
    for (const Case& test : cases) {
        std::string out = "x ";
        AppendPdfNumber(out, test.value, test.decimals);
        EXPECT_EQ(out, std::string("x ") + test.expected) << test.value << " " << test.decimals;
    }
    // Operands, as a point or a box takes them, each followed by a space.
    std::string operands = "[";
    AppendPdfOperands(operands, {12.5, -3, 0.0004, 841.8899});
    // 0.0004 and 841.8899 are rounded like the single numbers above, to "0" and "841.89", and a
    // space is kept after the last operand too.
    EXPECT_EQ(operands, "[12.5 -3 0 841.89 ");
}

TEST(PdfWriterSyntaxTest, IntegersAndLiteralCodes) {
    // LLONG_MIN has no positive counterpart, so it shows the most negative value is written
    // without overflowing.
    const std::pair<long long, const char*> integers[] = {{0, "0"},
                                                          {-42, "-42"},
                                                          {1234567890123, "1234567890123"},
                                                          {LLONG_MIN, "-9223372036854775808"}};
    for (const auto& [value, expected] : integers) {
        std::string out;
        AppendPdfInteger(out, value);
        EXPECT_EQ(out, expected);
    }
    // Both bytes of a two-byte code, escaped where a literal string needs it.
    const std::pair<unsigned, std::string> codes[] = {
        {0x0041, std::string("\0A", 2)}, {0x2829, "\\(\\)"}, {0x0d5c, "\\r\\\\"}};
    for (const auto& [code, expected] : codes) {
        std::string out;
        AppendPdfLiteralCode(out, code);
        EXPECT_EQ(out, expected) << code;
    }
}

}  // namespace
}  // namespace trevolan::report
