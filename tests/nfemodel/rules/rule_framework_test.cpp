/*
 * Tests single rules and the registration tables without the controller. A rule's violation
 * message joins its name, code, message and field in a fixed pattern, and execute writes each
 * violation, or a missing note, to nfe_exception.log in the program folder. The tables must name
 * every rule once and build every row. StrToValorNFe must parse amounts the same way under the
 * classic locale, a comma-decimal global locale and pt_BR when that locale is installed.
 */
#include <gtest/gtest.h>

#include <locale>
#include <set>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/rules/nfe_rule.h"
#include "nfemodel/rules/rule_table.h"
#include "nfemodel/rules/valor_nfe.h"
#include "platform/exception.h"
#include "nfemodel/rules_fixture.h"

namespace trevolan {
namespace {

// RegraViolada throws the rule's report whatever its condition returns, so this yields the message
// text itself.
std::string ViolationText(const TvlxNFeRule& rule) {
    try {
        rule.RegraViolada();
    } catch (const EvlxNFeRuleException& violation) {
        return violation.Message();
    }
    return "";
}

TEST(RuleFrameworkTest, ViolationQuotesNameCodeMessageAndField) {
    struct MessageCase {
        RuleRegistration registration;
        const char* message;
    };
    const MessageCase cases[] = {
        {{"GB07", "266", "serie_B07", "Rejeição: Série fora da faixa"},
         "[GB07]: 266 - Rejeição: Série fora da faixa.\r\nVerifique o Campo: serie_B07"},
        {{"GI01", "", "", "Número de ocorrências maior que 100"},
         "[GI01]:  - Número de ocorrências maior que 100.\r\nVerifique o Campo: "},
        // A message that ends in a full stop gets a second one.
        {{"GB13", "547", "refNFe_B13", "Rejeição: Chave inválido."},
         "[GB13]: 547 - Rejeição: Chave inválido..\r\nVerifique o Campo: refNFe_B13"},
    };
    for (const MessageCase& messageCase : cases) {
        const RuleRegistration& row = messageCase.registration;
        // The condition returns false, yet the message is still produced, because ViolationText
        // calls RegraViolada directly rather than evaluating the rule.
        const TvlxNFeRule rule(std::string(row.name), std::string(row.field), std::string(row.code),
                               std::string(row.message), [](const TvlxNFeRule&) { return false; });
        EXPECT_TRUE(rule.GetEnabled());
        EXPECT_EQ(ViolationText(rule), messageCase.message);
    }
}

TEST(RuleFrameworkTest, ViolationsAndAMissingNoteAreLoggedInTheirOwnForms) {
    testing::TemporaryFolder folder;
    // Redirects the program folder to the temporary one, so the log file is created there and read
    // back below.
    testing::ProgramFolderOverride programFolder(folder.Path());
    TvlxNFeRule broken("GB26", "procEmi_B26", "451", "Rejeição",
                       [](const TvlxNFeRule&) { return true; });
    // With no data set, execute throws before the condition runs, and the log records that form of
    // entry.
    EXPECT_THROW(broken.execute(), EvlxNFeRuleException);  // without a note
    TvlxDS_pl005a note;
    broken.SetDataSet(&note);
    EXPECT_THROW(broken.execute(), EvlxNFeRuleException);

    const std::string log = testing::ReadFile(folder.Path() + "nfe_exception.log");
    // The missing-note entry has two spaces after the dash, while the violation entry below has
    // one and ends in the full report followed by "\r\n".
    EXPECT_NE(log.find("-  EvlxNFeRuleException : DataSet não configurado para validação da NFe."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("- EvlxNFeRuleException : [GB26]: 451 - Rejeição.\r\nVerifique o Campo: "
                       "procEmi_B26\r\n"),
              std::string::npos)
        << log;
}

TEST(RuleFrameworkTest, RegistrationTableNamesEveryRuleOnceWithItsCondition) {
    const auto& published = RegrasManual2();
    ASSERT_EQ(published.size(), 90u);
    ASSERT_EQ(RegrasKorva().size(), 4u);
    std::set<std::string_view> names;
    std::set<std::string_view> codes;
    int withoutCode = 0;
    // Names must be unique across both tables together, and codes only among rows that have one,
    // since several rows share an empty code.
    for (const auto* table : {&published, &RegrasKorva()}) {
        for (const RuleRegistration& row : *table) {
            EXPECT_TRUE(names.insert(row.name).second) << row.name;
            if (row.code.empty())
                ++withoutCode;
            else
                EXPECT_TRUE(codes.insert(row.code).second) << row.code;
            // CriarRegra must accept every row, so a row whose condition cannot be built fails
            // here.
            EXPECT_NO_THROW(CriarRegra(row)) << row.name;
        }
    }
    EXPECT_EQ(withoutCode, 3 + 4);  // GI01, GI18, GY01 and the own rules
    EXPECT_EQ(published.front().name, "GA03");
    // These indices pin the table order, and the controller reports the first broken rule in that
    // order.
    EXPECT_EQ(published[71].name, "GX04");
    EXPECT_EQ(published[75].name, "GI01");
    EXPECT_EQ(published.back().name, "GW22");
}

// A decimal comma, as a Brazilian desktop has it.
struct CommaDecimal : std::numpunct<char> {
    // Gives the comma as the decimal point and the dot as the thousands separator, the reverse of
    // the classic locale.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
};

TEST(RuleFrameworkTest, AmountsParseTheSameWhateverTheLocale) {
    // One comma or one dot is taken as the decimal point and "" gives 0. Grouped amounts such as
    // "1.234,56", repeated separators and trailing letters throw EConvertError.
    const auto checkAll = [] {
        EXPECT_EQ(StrToValorNFe(""), 0);
        EXPECT_EQ(StrToValorNFe("100.00"), 100);
        EXPECT_EQ(StrToValorNFe("100,25"), 100.25L);
        EXPECT_EQ(StrToValorNFe("-2.5"), -2.5L);
        EXPECT_EQ(StrToValorNFe("7"), 7);
        for (const char* bad : {"1.234,56", "1.2.3", "1,2,3", "abc", "1.0x"})
            EXPECT_THROW(StrToValorNFe(bad), EConvertError) << bad;
    };
    checkAll();
    // locale::global returns the previous global locale, which is restored at once, so later tests
    // do not parse under the comma locale.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    checkAll();
    std::locale::global(previous);
    testing::ScopedLocale brazilian("pt_BR.UTF-8");
    // GTEST_SKIP here keeps the two earlier rounds of checks as passed and marks only this round
    // as skipped.
    if (!brazilian.Available()) GTEST_SKIP() << "pt_BR.UTF-8 is not installed";
    checkAll();
}

}  // namespace
}  // namespace trevolan
