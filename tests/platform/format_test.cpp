#include "platform/format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/exception.h"

namespace trevolan {
namespace {

TEST(FormatTest, FillsTextsAndNumbers) {
    EXPECT_EQ(Format("Arquivo %s n\xC3\xA3o encontrado.", {"x.jpg"}),
              "Arquivo x.jpg n\xC3\xA3o encontrado.");
    EXPECT_EQ(Format("%d de %d", {3, 10}), "3 de 10");
    EXPECT_EQ(Format("%d", {-42}), "-42");
    EXPECT_EQ(Format("%d", {9223372036854775807LL}), "9223372036854775807");
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("", {}), "");
    EXPECT_EQ(Format("%S", {"upper directive"}), "upper directive");
    EXPECT_EQ(Format("[%5s][%-5s][%3d]", {"ab", "ab", 7}), "[   ab][ab   ][  7]");
    // Widths count characters, so accented text lines up.
    EXPECT_EQ(Format("[%4s]", {"\xC3\xA3o"}), "[  \xC3\xA3o]");
    EXPECT_EQ(Format("[%1s]", {"long"}), "[long]");
    EXPECT_EQ(Format("%99999s", {"a"}).size(), 99999u);
}

TEST(FormatTest, OutsideTextHoldingPercentIsNeverReadAsPattern) {
    const std::string outside = "100% %s %d %%";
    EXPECT_EQ(Format("<%s>", {outside}), "<100% %s %d %%>");
    EXPECT_EQ(Format("%s|%s", {"%s", "%1:s"}), "%s|%1:s");
    EXPECT_EQ(Format("%s", {std::string("a\0b", 3)}), std::string("a\0b", 3));
}

TEST(FormatTest, IndexFormsPickArgumentsAndMoveOn) {
    EXPECT_EQ(Format("%1:s %0:s", {"a", "b"}), "b a");
    EXPECT_EQ(Format("%0:s %s %0:s", {"a", "b"}), "a b a");  // next after the index
    EXPECT_EQ(Format("%1:-4s|", {"a", "b"}), "b   |");
    EXPECT_EQ(Format("%0:d%0:d", {5}), "55");
}

TEST(FormatTest, RaisesOnMismatch) {
    const char* const patterns[] = {
        "%s %s",  // too few arguments
        "%2:s",   // index past the arguments
        "%d",     // text given where a number is asked
        "%x",     // unknown directive
        "abc %",  // pattern ends inside a directive
        "%5",
        "%100000s",  // a width no text is padded to
        "%99999999999999999999s",  // beyond any number
        "%99999999999:s",
    };
    for (const char* pattern : patterns) {
        try {
            Format(pattern, {"only"});
            ADD_FAILURE() << pattern << " did not raise";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), std::string("Formato '") + pattern +
                                           "' inválido ou incompatível com o argumento");
        }
    }
    EXPECT_THROW(Format("%s", {7}), EConvertError);
    EXPECT_THROW(Format("%s", {}), EConvertError);
}

}  // namespace
}  // namespace trevolan
