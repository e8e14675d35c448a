/*
 * Table-driven tests of the note rules. Each case applies header and item changes to a clean note
 * and expects the code of the first broken rule, or empty text when none breaks. ItemRulesTest
 * covers GTIN, CFOP, NCM, ICMS, IPI, free-zone and ISSQN rules. TotalRulesTest compares each total
 * with the sum over its items. The count tests add repeated records to one item to probe the
 * limits of 100 import declarations, 100 additions per declaration and 120 duplicates. The last
 * test checks that a failure in the first of two items is reported, and that passing that code to
 * BrokenRule then yields empty text.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "nfemodel/rules_fixture.h"

namespace trevolan {
namespace {

using testing::BrokenRule;
using testing::BrokenRuleOf;
using testing::FieldValues;
using testing::Fill;
using testing::FillRecords;
using testing::kExportItem;
using testing::kForeignRecipient;
using testing::NoteChanges;
using testing::RuleCase;
using testing::With;

// Moves the recipient out of the issuer's state, SP, so the item's in-state CFOP 5102 no longer
// fits (GI08.3 and GI08.4).
const FieldValues kRecipientInRio = {
    {"UF_E12", "RJ"}, {"cMun_E10", "3304557"}, {"xMun_E11", "Rio de Janeiro"}};
// A sale to the Manaus free trade zone, exempt from ICMS.
const FieldValues kFreeZoneItem = {
    {"CFOP_I08", "6109"}, {"CST_N12", "40"}, {"motDesICMS_N28", "7"}};

class ItemRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ItemRulesTest, ReportsTheFirstBrokenRule) {
    EXPECT_EQ(BrokenRuleOf(GetParam().changes), GetParam().broken);
}

// Worked values: GTIN 4006381333931 has the right check digit and the same digits ending in 2
// break it. An ICMS base of 100.00 at 18.00 gives 18.00, so a declared 19.00 is accepted as one
// above, while 19.01 breaks GN17. With CST 60 the comparison is not made. For exempt ICMS, "0.00"
// breaks GN28.2 while "0" and "0.0" pass. ISSQN municipality 3550308 passes and 3550309 breaks
// GU05.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRulesTest,
    ::testing::Values(
        RuleCase{
            "GTIN", {{}, {{"cEAN_I03", "4006381333931"}, {"cEANTrib_I12", "4006381333931"}}}, ""},
        RuleCase{"GTIN check digit", {{}, {{"cEAN_I03", "4006381333932"}}}, "GI03"},
        RuleCase{"taxable GTIN check digit", {{}, {{"cEANTrib_I12", "4006381333932"}}}, "GI12"},
        RuleCase{"entry CFOP on an exit note", {{}, {{"CFOP_I08", "2102"}}}, "GI08"},
        RuleCase{
            "exit CFOP on an entry note", {{{"tpNF_B11", "0"}}, {{"CFOP_I08", "5102"}}}, "GI08.1"},
        RuleCase{"import CFOP for a domestic party",
                 {{{"tpNF_B11", "0"}}, {{"CFOP_I08", "3102"}}},
                 "GI08.2"},
        RuleCase{"state CFOP to a taxpayer in another state",
                 {With(kRecipientInRio, {{"IE_E17", "123"}})},
                 "GI08.3"},
        RuleCase{"state CFOP to a party in another state",
                 {With(kRecipientInRio, {{"IE_E17", ""}})},
                 "GI08.4"},
        RuleCase{"interstate CFOP inside the state", {{}, {{"CFOP_I08", "6102"}}}, "GI08.5"},
        RuleCase{"export", {kForeignRecipient, kExportItem}, ""},
        RuleCase{"export with a short NCM",
                 {kForeignRecipient, With(kExportItem, {{"NCM_I05", "12"}})},
                 "GI08.6"},
        RuleCase{"domestic entry with a short NCM",
                 {{{"tpNF_B11", "0"}}, {{"CFOP_I08", "1102"}, {"NCM_I05", "12"}}},
                 ""},
        RuleCase{"import without declaration",
                 {With(kForeignRecipient, {{"tpNF_B11", "0"}}),
                  {{"CFOP_I08", "3102"}, {"NCM_I05", "12345678"}}},
                 "GI08.7"},
        RuleCase{"export without place of embarkation",
                 {kForeignRecipient, With(kExportItem, {{"xLocEmbarq_ZA03", ""}})},
                 "GI08.8"},
        RuleCase{"export with taxed ICMS",
                 {kForeignRecipient, With(kExportItem, {{"CST_N12", "40"}})},
                 "GN12"},
        RuleCase{"ICMS one above the product of base and rate",
                 {{{"vBC_W03", "100.00"}, {"vICMS_W04", "19.00"}},
                  {{"CST_N12", "00"},
                   {"vBC_N15", "100.00"},
                   {"pICMS_N16", "18.00"},
                   {"vICMS_N17", "19.00"}}},
                 ""},
        RuleCase{"ICMS more than one above",
                 {{{"vBC_W03", "100.00"}, {"vICMS_W04", "19.01"}},
                  {{"CST_N12", "00"},
                   {"vBC_N15", "100.00"},
                   {"pICMS_N16", "18.00"},
                   {"vICMS_N17", "19.01"}}},
                 "GN17"},
        RuleCase{"ICMS of CST 60 is not compared",
                 {{{"vBC_W03", "100.00"}, {"vICMS_W04", "50.00"}},
                  {{"CST_N12", "60"},
                   {"vBC_N15", "100.00"},
                   {"pICMS_N16", "18.00"},
                   {"vICMS_N17", "50.00"}}},
                 ""},
        RuleCase{"IPI item without NCM",
                 {{}, {{"CST_O09", "50"}, {"cEnq_O06", "999"}, {"NCM_I05", "12"}}},
                 "GO07"},
        RuleCase{"IPI item with NCM",
                 {{}, {{"CST_O09", "50"}, {"cEnq_O06", "999"}, {"NCM_I05", "12345678"}}},
                 ""},
        RuleCase{
            "free zone sale", {With(kRecipientInRio, {{"ISUF_E18", "123"}}), kFreeZoneItem}, ""},
        RuleCase{"free zone sale without SUFRAMA registration",
                 {kRecipientInRio, kFreeZoneItem},
                 "GN28"},
        RuleCase{"free zone sale with another CFOP",
                 {With(kRecipientInRio, {{"ISUF_E18", "123"}}),
                  With(kFreeZoneItem, {{"CFOP_I08", "6102"}})},
                 "GN28.1"},
        RuleCase{"exempt ICMS written 0.00",
                 {{}, {{"motDesICMS_N28", "9"}, {"vICMS_N17", "0.00"}}},
                 "GN28.2"},
        RuleCase{"exempt ICMS written 0", {{}, {{"motDesICMS_N28", "9"}, {"vICMS_N17", "0"}}}, ""},
        RuleCase{
            "exempt ICMS written 0.0", {{}, {{"motDesICMS_N28", "9"}, {"vICMS_N17", "0.0"}}}, ""},
        RuleCase{"ISSQN without municipal registration", {{}, {{"cMunFG_U05", "3550308"}}}, "GU01"},
        RuleCase{"ISSQN with municipal registration",
                 {{{"IM_C19", "123"}}, {{"cMunFG_U05", "3550308"}}},
                 ""},
        RuleCase{"ISSQN municipality digit",
                 {{{"IM_C19", "123"}}, {{"cMunFG_U05", "3550309"}}},
                 "GU05"}),
    testing::CaseName);

class TotalRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TotalRulesTest, ComparesTheTotalWithTheSumOfItsItems) {
    EXPECT_EQ(BrokenRuleOf(GetParam().changes), GetParam().broken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TotalRulesTest,
    ::testing::Values(
        RuleCase{"freight total one above",
                 {{{"vFrete_W08", "101.00"}}, {{"vFrete_I15", "100.00"}}},
                 ""},
        RuleCase{"freight total above by more than one",
                 {{{"vFrete_W08", "101.01"}}, {{"vFrete_I15", "100.00"}}},
                 "GW08"},
        RuleCase{
            "freight total one below", {{{"vFrete_W08", "99.00"}}, {{"vFrete_I15", "100.00"}}}, ""},
        RuleCase{"freight total below by more than one",
                 {{{"vFrete_W08", "98.99"}}, {{"vFrete_I15", "100.00"}}},
                 "GW08"},
        RuleCase{"freight with a decimal comma",
                 {{{"vFrete_W08", "100.00"}}, {{"vFrete_I15", "100,00"}}},
                 ""},
        RuleCase{"empty total counts as zero", {{{"IM_C19", "123"}}, {{"vBC_U02", "0.99"}}}, ""},
        RuleCase{"empty total against more than one",
                 {{{"IM_C19", "123"}}, {{"vBC_U02", "1.01"}}},
                 "GW19"},
        RuleCase{"deferred ICMS counts in no ICMS total",
                 {{},
                  {{"CST_N12", "51"},
                   {"vBC_N15", "100.00"},
                   {"pICMS_N16", "18.00"},
                   {"vICMS_N17", "18.00"}}},
                 ""},
        RuleCase{"free zone ICMS counts in the base total only",
                 {With(kRecipientInRio, {{"ISUF_E18", "123"}, {"vBC_W03", "100.00"}}),
                  With(kFreeZoneItem, {{"vBC_N15", "100.00"}, {"vICMS_N17", "18.00"}})},
                 ""},
        RuleCase{"free zone base missing from the base total",
                 {With(kRecipientInRio, {{"ISUF_E18", "123"}}),
                  With(kFreeZoneItem, {{"vBC_N15", "100.00"}, {"vICMS_N17", "18.00"}})},
                 "GW03"},
        RuleCase{"exempt ICMS of reason 8 counts in no ICMS total",
                 {{}, {{"CST_N12", "40"}, {"motDesICMS_N28", "8"}, {"vICMS_N17", "18.00"}}},
                 ""},
        RuleCase{"exempt ICMS of another reason counts",
                 {{}, {{"CST_N12", "40"}, {"motDesICMS_N28", "9"}, {"vICMS_N17", "18.00"}}},
                 "GW04"},
        RuleCase{"product outside the total", {{}, {{"indTot_I17b", "0"}}}, "GW07"},
        RuleCase{"PIS of an ICMS item", {{}, {{"CST_Q06", "01"}, {"vPIS_Q09", "5.00"}}}, "GW13"},
        RuleCase{"other costs", {{}, {{"vOutro_I17a", "5.00"}}}, "GW15"}),
    testing::CaseName);

// A saved clean note whose one item gets extra records through `records`.
template <class Records>
std::string BrokenRuleWith(Records records, const testing::NoteChanges& changes = {}) {
    TvlxDS_pl005a note;
    note.SetXMLDicionario(testing::RulesDictionary());
    testing::FillNote(note, changes);
    // records runs after FillNote and before Salvar, so the records it adds land in the note's
    // item before the note is saved and its broken rule read.
    records(note);
    note.Salvar();
    return BrokenRule(note);
}

std::vector<FieldValues> Records(const char* field, int count) {
    // The FieldValues pairs are string_views, so the numbers they point at live in this static
    // vector, which outlasts the returned records. reserve prevents push_back from reallocating
    // and moving strings that earlier views still point at. The vector is cleared on every call,
    // so records from one call must not be used after the next. Example: Records("nDI_I19", 3)
    // yields three records with the values "1", "2" and "3".
    static std::vector<std::string> numbers;
    numbers.clear();
    numbers.reserve(static_cast<std::size_t>(count));
    std::vector<FieldValues> records;
    for (int index = 1; index <= count; ++index) {
        numbers.push_back(std::to_string(index));
        records.push_back({{field, numbers.back()}});
    }
    return records;
}

TEST(ItemRulesCountTest, LimitsImportDeclarationsAdditionsAndDuplicates) {
    struct CountCase {
        const char* part;
        const char* field;
        int count;
        const char* broken;
    };
    // 100 import declarations and 120 duplicates pass; one more of either breaks GI01 or GY01.
    for (const CountCase& countCase :
         {CountCase{"DI", "nDI_I19", 100, ""}, CountCase{"DI", "nDI_I19", 101, "GI01"},
          CountCase{"DUP", "nDup_Y08", 120, ""}, CountCase{"DUP", "nDup_Y08", 121, "GY01"}}) {
        EXPECT_EQ(BrokenRuleWith([&](TvlxNFeCustomDataSet& note) {
                      FillRecords(note, countCase.part, Records(countCase.field, countCase.count));
                  }),
                  countCase.broken)
            << countCase.part << " " << countCase.count;
    }
}

// D1 keeps a single addition while D2 gets 100 or 101. Only 101 breaks GI18, so additions are
// counted per declaration, and the later declaration is checked as well.
TEST(ItemRulesCountTest, EveryImportDeclarationOfAnItemHasItsAdditionsCounted) {
    for (const int additions : {100, 101}) {
        // The first declaration is within the limit; the second holds the additions.
        EXPECT_EQ(BrokenRuleWith([&](TvlxNFeCustomDataSet& note) {
                      FillRecords(note, "DI", {{{"nDI_I19", "D1"}}});
                      FillRecords(note, "ADI", {{{"nAdicao_I26", "1"}}});
                      FillRecords(note, "DI", {{{"nDI_I19", "D2"}}});
                      FillRecords(note, "ADI", Records("nAdicao_I26", additions));
                  }),
                  additions > 100 ? "GI18" : "")
            << additions;
    }
}

TEST(ItemRulesCountTest, AnEarlierItemBreakingAnIssqnRuleIsReported) {
    // The first item is a service of an invalid municipality, the last one a plain product.
    TvlxDS_pl005a note;
    note.SetXMLDicionario(testing::RulesDictionary());
    note.Incluir();
    testing::FillMinimalHeader(note);
    Fill(note, testing::CleanHeader());
    // IM_C19 keeps GU01 from breaking, so only the municipality digit of the first item fails. The
    // product total of 40.00 is two items of 20.00 each.
    Fill(note, {{"IM_C19", "123"}, {"vProd_W07", "40.00"}});
    testing::AddMinimalItem(note, "1", "S1", {{"indTot_I17b", "1"}, {"cMunFG_U05", "3550309"}});
    testing::AddMinimalItem(note, "2", "P2", {{"indTot_I17b", "1"}});
    note.Salvar();
    EXPECT_EQ(BrokenRule(note), "GU05");
    // Passing "GU05" to BrokenRule leaves no other broken rule, so the second item and the totals
    // break none.
    EXPECT_EQ(BrokenRule(note, "GU05"), "");
}

}  // namespace
}  // namespace trevolan
