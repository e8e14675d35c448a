/*
 * Tests the rule controller itself rather than single rules. It covers how the excepted-rule text
 * is matched, the exact report of the first broken rule, which schema packages carry published
 * rules, which errors pass through and how the own rules (rkKorva) fill defaults on an unsaved
 * note. ViolationOf returns the whole violation message, where the fixture's BrokenRule keeps only
 * the rule name. SavedNote builds a clean saved note on the heap.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/rules_fixture.h"

namespace trevolan {
namespace {

using testing::BrokenRuleOf;
using testing::FieldValues;
using testing::NoteChanges;

// Any exception other than EvlxNFeRuleException leaves this function, so a test can expect it
// directly.
std::string ViolationOf(TvlxNFeCustomDataSet& note, TVersaoEsquema package) {
    TvlxControllerRulesNFe controller;
    controller.SetNFeDataSet(&note);
    controller.SetVersaoEsquema(package);
    // Pinning the clock keeps the emission-date rules from depending on the day the tests run.
    controller.SetClock(testing::PinnedNow);
    try {
        controller.AplicarRegras(TTipoRegraKind::rkSefaz);
    } catch (const EvlxNFeRuleException& violation) {
        return violation.Message();
    }
    return "";
}

std::unique_ptr<TvlxDS_pl005a> SavedNote(const NoteChanges& changes) {
    auto note = std::make_unique<TvlxDS_pl005a>();
    note->SetXMLDicionario(testing::RulesDictionary());
    testing::FillNote(*note, changes);
    note->Salvar();
    return note;
}

// Each excepted name is searched for as a substring of the exceptions text, case-sensitively, and
// separators do not matter. So "GB25.1" also excepts GB25, "gb25.1" excepts nothing, and
// "GI08.3;GW04" excepts GI08 as well.
TEST(RuleControllerTest, ExceptedNamesAreFoundAnywhereInTheText) {
    const std::string otherIssuersKey =
        GeraChaveNFe40("2009-04-10", "35", "11222333000181", "55", "1", "77", "1", "12345678");
    const NoteChanges noReference{{{"finNFe_B25", "2"}}};
    // With GB17 and GB25.1 excepted, the other issuer's key in the first reference leads to GB25.2
    // rather than a passing note.
    const NoteChanges twoReferences{
        {{"finNFe_B25", "2"}}, {}, {{{"refNFe_B13", otherIssuersKey}}, {{"CNPJ_B17", "1"}}}};
    const NoteChanges entryCfop{{}, {{"CFOP_I08", "2102"}, {"vICMS_N17", "5.00"}}};
    struct ExceptionCase {
        NoteChanges changes;
        const char* exceptions;
        const char* broken;
    };
    const ExceptionCase cases[] = {
        {noReference, "", "GB25"},
        {noReference, "GB25.1", ""},  // the longer name covers the shorter one
        {noReference, "gb25.1", "GB25"},
        {twoReferences, "GB17 GB25.1", "GB25.2"},
        {entryCfop, "GI08.3;GW04", "GI08.5"},
        {entryCfop, "GI08.5;GI08.3;GW04", ""},
    };
    for (const ExceptionCase& exceptionCase : cases)
        EXPECT_EQ(BrokenRuleOf(exceptionCase.changes, exceptionCase.exceptions),
                  exceptionCase.broken)
            << exceptionCase.exceptions;
}

TEST(RuleControllerTest, TheFirstBrokenRuleEndsTheRunWithItsExactReport) {
    // The note breaks two rules, GB07 through the series and GW04 through vICMS_W04. Only the
    // first in list order is reported.
    auto note = SavedNote({{{"serie_B07", "890"}, {"vICMS_W04", "5.00"}}});
    const std::string expected =
        "[GB07]: 266 - Rejeição: Série utilizada fora da faixa permitida no WebService "
        "(0-899).\r\nVerifique o Campo: serie_B07";
    EXPECT_EQ(ViolationOf(*note, TVersaoEsquema::pl_006j), expected);
    // The list is built afresh on every call.
    EXPECT_EQ(ViolationOf(*note, TVersaoEsquema::pl_006e), expected);
    // Excepting GB07 shows that the run had stopped before GW04, which the note also breaks.
    EXPECT_EQ(testing::BrokenRule(*note, "GB07"), "GW04");
}

TEST(RuleControllerTest, APublishedRuleWithoutCodeOrField) {
    auto note = SavedNote({{{"finNFe_B25", "3"}}});
    // Count runs from 0 to 120, giving 121 duplicate records, one more than the 120 that GY01
    // allows.
    for (int count = 0; count < 121; ++count) {
        note->IncluirCobranca();
        note->Campo("nDup_Y08").SetValue(std::to_string(count));
        note->SalvarCobranca();
    }
    EXPECT_EQ(ViolationOf(*note, TVersaoEsquema::pl_006g),
              "[GY01]:  - Número de ocorrências do Grupo da Duplicata maior que 120.\r\n"
              "Verifique o Campo: ");
}

TEST(RuleControllerTest, PackagesOfManualThreeHaveNoPublishedRule) {
    auto note = SavedNote({{{"serie_B07", "890"}}});
    for (const TVersaoEsquema package :
         {TVersaoEsquema::pl_005a, TVersaoEsquema::pl_005b, TVersaoEsquema::pl_005c,
          TVersaoEsquema::pl_005d, TVersaoEsquema::pl_005f})
        EXPECT_EQ(ViolationOf(*note, package), "");
    // The same note that passes every pl_005 package is rejected under pl_006i, so the rule list
    // depends on the package.
    EXPECT_EQ(ViolationOf(*note, TVersaoEsquema::pl_006i).substr(0, 6), "[GB07]");
}

TEST(RuleControllerTest, AReadingErrorEndsTheRun) {
    // A series that is no number: the writer refuses it too, so it is changed after the save.
    auto note = SavedNote({});
    TXmlField& series = note->Campo("serie_B07");
    series.Owner()->Edit();
    series.SetValue("A1");
    series.Owner()->Post();
    // The conversion error is not turned into a rule violation; it leaves AplicarRegras unchanged.
    EXPECT_THROW(ViolationOf(*note, TVersaoEsquema::pl_006f), EConvertError);
    TvlxControllerRulesNFe withoutNote;
    // A type of list that does not exist has no rule.
    EXPECT_NO_THROW(withoutNote.AplicarRegras(static_cast<TTipoRegraKind>(2)));
    // The own rules do need a note, and without one they report a rule exception.
    EXPECT_THROW(withoutNote.AplicarRegras(TTipoRegraKind::rkKorva), EvlxNFeRuleException);
}

// The own rules run on the note being filled, before it is saved.
struct OwnRuleCase {
    // Names the case in failure messages.
    const char* description;
    // Values filled into the unsaved note before the own rules run.
    FieldValues before;
    // Values expected in those fields afterwards. Fields left out are not checked.
    FieldValues after;
    // Rule names passed to SetExcecoesDeRegras; "Korva3" stops the code default from being
    // written.
    const char* exceptions = "";
};

// The cases show that a recipient with a CPF keeps it and has its CNPJ set to "NULL", while a
// foreign one loses its CNPJ and gets CPF "NULL". A code of "0" or "" is replaced, but "00000000"
// is kept, because the value is compared as text.
TEST(RuleControllerTest, OwnRulesFillDefaultsInOrder) {
    const OwnRuleCase cases[] = {
        {"foreign recipient leaves without CPF",
         {{"UF_E12", "EX"}, {"CNPJ_E02", "11222333000181"}, {"CPF_E03", "11144477735"}},
         {{"CNPJ_E02", ""}, {"CPF_E03", "NULL"}}},
        {"recipient with CPF leaves without CNPJ",
         {{"CNPJ_E02", "11222333000181"}, {"CPF_E03", "11144477735"}},
         {{"CNPJ_E02", "NULL"}, {"CPF_E03", "11144477735"}}},
        {"recipient with CPF NULL keeps its CNPJ",
         {{"CPF_E03", "null"}},
         {{"CNPJ_E02", "11222333000181"}}},
        {"code 0 takes the number", {{"cNF_B03", "0"}}, {{"cNF_B03", "1234"}}},
        {"empty code takes the number", {{"cNF_B03", ""}}, {{"cNF_B03", "1234"}}},
        {"code of zeros stays", {{"cNF_B03", "00000000"}}, {{"cNF_B03", "00000000"}}},
        {"excepted rule writes nothing", {{"cNF_B03", "0"}}, {{"cNF_B03", "0"}}, "Korva3"},
        {"empty program version", {{"verProc_B27", ""}}, {{"verProc_B27", "1.0"}}},
        {"program version stays", {{"verProc_B27", "2.5"}}, {{"verProc_B27", "2.5"}}},
    };
    for (const OwnRuleCase& ownCase : cases) {
        TvlxDS_pl005a note;
        note.SetXMLDicionario(testing::RulesDictionary());
        testing::FillNote(note, {ownCase.before});
        TvlxControllerRulesNFe controller;
        controller.SetNFeDataSet(&note);
        controller.SetExcecoesDeRegras(ownCase.exceptions);
        // Runs on the unsaved note, so the defaults end up in the values that the save writes.
        controller.AplicarRegras(TTipoRegraKind::rkKorva);
        for (const auto& [field, value] : ownCase.after)
            EXPECT_EQ(note.Campo(field).Value(), value) << ownCase.description << ": " << field;
        note.Salvar();
        // For the foreign recipient, the CPF set to "NULL" must produce no <CPF> element in the
        // written batch.
        if (std::string_view(ownCase.description).starts_with("foreign")) {
            EXPECT_EQ(note.GetLoteNFe().at(0).find("<CPF>"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace trevolan
