/*
 * Checks that RemoveAcentos maps each accented letter and ordinal sign in its table to a plain
 * letter, keeps every other character and returns "" for "".
 */
#include <gtest/gtest.h>

#include "foundation/text/accents.h"

namespace trevolan {
namespace {

TEST(AccentsTest, EveryAccentedLetterOfTheTableBecomesItsPlainLetter) {
    EXPECT_EQ(RemoveAcentos("áéíóúàèìòùâêîôûäëïöüãõñçÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÄËÏÖÜÃÕÑÇºª"),
              "aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONCoa");
}

TEST(AccentsTest, OtherCharactersStay) {
    EXPECT_EQ(RemoveAcentos("Ação nº 1"), "Acao no 1");
    EXPECT_EQ(RemoveAcentos("ÿ œ n° € ß 😀 plain <&>"), "ÿ œ n° € ß 😀 plain <&>");
    EXPECT_EQ(RemoveAcentos(""), "");
}

}  // namespace
}  // namespace trevolan
