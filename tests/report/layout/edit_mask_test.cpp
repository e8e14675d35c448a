/*
 * Checks that EditMask lays data out through a mask and returns the data unchanged when it does
 * not fit. A parameterised suite runs each MaskCase through EditMask::Format and compares the
 * result with the expected text. Two instantiations feed it cases: masks used on invoices, and
 * masks that test single mask characters. Two plain tests cover counting positions and
 * FormatFirstFitting, which picks the mask by the length of the data.
 */
#include "report/layout/edit_mask.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace trevolan::report {
namespace {

// count groups of four required digits joined by separator, then the data fields.
std::string GroupsOfFour(int count, const std::string& separator, const std::string& fields) {
    // Builds the mask text. For example, GroupsOfFour(2, " ", ";0; ") gives "0000 0000;0; ", with
    // the separator only between groups.
    std::string mask;
    for (int group = 0; group < count; ++group) {
        mask += group == 0 ? "0000" : separator + "0000";
    }
    return mask + fields;
}

struct MaskCase {
    std::string mask;
    std::string data;
    std::string expected;
};

// gtest finds this through argument-dependent lookup. A failing parameter then prints as its mask
// and data instead of a byte dump.
void PrintTo(const MaskCase& example, std::ostream* out) {
    *out << '"' << example.mask << "\" with \"" << example.data << '"';
}

class EditMaskFormat : public ::testing::TestWithParam<MaskCase> {};

TEST_P(EditMaskFormat, FormatsOrKeepsRawText) {
    const MaskCase& example = GetParam();
    // One expectation covers both outcomes: for a mask the data does not fit, the expected text is
    // simply the data itself.
    EXPECT_EQ(EditMask(example.mask).Format(example.data), example.expected)
        << "mask \"" << example.mask << "\", data \"" << example.data << "\"";
}

const std::string AccessKey = "35240112345678000195550010000012341000012345";
const std::string ContingencyData = "351234567890123456789012345678901234";

// The nine-digit mask returns four digits and ten digits untouched, because neither fills exactly
// its nine required positions. The CPF mask has no ";0;" part, and it accepts data with the
// literals already in place. It also returns "123-456.789.01" unchanged, even though that data has
// the literals in other spots. The access key one digit short is printed raw.
INSTANTIATE_TEST_SUITE_P(
    InvoiceMasks, EditMaskFormat,
    ::testing::Values(
        // Invoice number: nine digits in groups of three.
        MaskCase{"!000.000.000;0;", "000001234", "000.001.234"},
        MaskCase{"!000.000.000;0;", "1234", "1234"},
        MaskCase{"!000.000.000;0;", "0000012345", "0000012345"},
        // CNPJ with escaped literals.
        MaskCase{"00.000.000\\/0000\\-00;0;", "12345678000195", "12.345.678/0001-95"},
        MaskCase{"00.000.000\\/0000\\-00;0;", "12345678901", "12345678901"},
        MaskCase{"00.000.000\\/0000\\-00;0;", "12.345.678/0001-95", "12.345.678/0001-95"},
        // Postal code with a blank as the third field.
        MaskCase{"00.000\\-000;0; ", "01310100", "01.310-100"},
        // CPF: the data may come bare or with the literals already in place.
        MaskCase{"000.000.000-00", "12345678901", "123.456.789-01"},
        MaskCase{"000.000.000-00", "123.456.789-01", "123.456.789-01"},
        MaskCase{"000.000.000-00", "123-456.789.01", "123-456.789.01"},
        MaskCase{"000.000.000\\-000;0;", "123456789012", "123.456.789-012"},
        // Access key and contingency data in groups of four.
        MaskCase{GroupsOfFour(11, "  ", ";0; "), AccessKey,
                 "3524  0112  3456  7800  0195  5500  1000  0012  3410  0001  2345"},
        MaskCase{GroupsOfFour(9, " ", ";0; "), ContingencyData,
                 "3512 3456 7890 1234 5678 9012 3456 7890 1234"},
        MaskCase{GroupsOfFour(11, "  ", ";0; "), AccessKey.substr(0, 43), AccessKey.substr(0, 43)},
        // Protocol number followed by a literal.
        MaskCase{"000000000000000 - ", "135240000012345", "135240000012345 - "}));

// In "!999.990", 9 is an optional digit and 0 a required one, giving six positions. With "!", the
// three digits fill the last three positions and the blanks go in front. Without "!", "000-999"
// fills from the left and pads the end. In ">L<>l", "<>" ends case conversion, so "b" stays as
// typed. "\\0\\9" prints 0 and 9 as literals.
INSTANTIATE_TEST_SUITE_P(
    MaskCharacters, EditMaskFormat,
    ::testing::Values(
        MaskCase{"000;0;", "", ""}, MaskCase{"000;0;", "12a", "12a"},
        MaskCase{"000;0;", "1234", "1234"},
        // "!" puts short data at the right; the third field fills the empty positions.
        MaskCase{"!999.990;0;", "123", "   .123"}, MaskCase{"!999.990;0;_", "123", "___.123"},
        MaskCase{"000-999;0;*", "1234", "123-4**"}, MaskCase{"#0;0;", "-5", "-5"},
        MaskCase{"#0;0;", "+-", "+-"}, MaskCase{">LLL<lll;0;", "aBcDeF", "ABCdef"},
        MaskCase{">L<>l;0;", "ab", "Ab"}, MaskCase{"LL;0;", "Ç1", "Ç1"},
        MaskCase{"LL;0;", "Çé", "Çé"}, MaskCase{"AAa;0;", "a1", "a1 "},
        MaskCase{"CCC;0;", "a b", "a b"}, MaskCase{">ccc;0;", "çã", "ÇÃ "},
        MaskCase{"\\0\\9-00;0;", "12", "09-12"}, MaskCase{"00:00;0;", "1230", "12:30"},
        MaskCase{"00/00/0000;0;", "01022024", "01/02/2024"}, MaskCase{"00º;0;", "12", "12º"},
        MaskCase{"(00) 0000-0000;0;", "1133334444", "(11) 3333-4444"}));

// The mask has six digit positions, and only the final 0 is required. So one digit is the fewest
// that fits, six is the most, and a letter never fits a digit position.
TEST(EditMask, CountsPositions) {
    EditMask mask("!999.990;0;");
    EXPECT_EQ(mask.Positions(), 6u);
    EXPECT_EQ(mask.RequiredPositions(), 1u);
    EXPECT_TRUE(mask.Fits("1"));
    EXPECT_TRUE(mask.Fits("123456"));
    EXPECT_FALSE(mask.Fits(""));
    EXPECT_FALSE(mask.Fits("1234567"));
    EXPECT_FALSE(mask.Fits("12x"));
}

// Masks are tried in list order. Fourteen digits fit only the first mask and eleven only the
// second, while nine fit neither and come back raw. An empty list also returns the data as it is.
TEST(EditMask, LengthSelectsMaskFromList) {
    std::vector<EditMask> masks{EditMask("00.000.000\\/0000\\-00;0;"),
                                EditMask("000.000.000-00;0;")};
    EXPECT_EQ(EditMask::FormatFirstFitting(masks, "12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(EditMask::FormatFirstFitting(masks, "12345678901"), "123.456.789-01");
    EXPECT_EQ(EditMask::FormatFirstFitting(masks, "123456789"), "123456789");
    EXPECT_EQ(EditMask::FormatFirstFitting(masks, ""), "");
    EXPECT_EQ(EditMask::FormatFirstFitting({}, "abc"), "abc");
}

}  // namespace
}  // namespace trevolan::report
