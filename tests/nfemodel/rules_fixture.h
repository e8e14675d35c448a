#pragma once

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/rules/controller_rules_nfe.h"
#include "nfemodel/document/ds_pl005a.h"
#include "note_builder.h"

namespace trevolan::testing {

// The shipped 1.10 dictionary with the fields of layout 2.00 that the rules read and 1.10 lacks
// (contingency entry, producer and CT-e references, CPF of issuer and places, exempt ICMS
// reason, total indicator and other costs), written once into a temporary folder.
inline const std::string& RulesDictionary() {
    static const TemporaryFolder folder;
    static const std::string path = [] {
        struct Addition {
            std::string_view after;
            std::string_view fields;
        };
        const Addition additions[] = {
            {"verProc_B27", "dhCont_B28 xJust_B29"},
            {"nNF_B20", "CNPJ_B20d CPF_B20e refCTe_B20i"},
            {"CNPJ_C02", "CPF_C02a"},
            {"CNPJ_F02", "CPF_F02a"},
            {"CNPJ_G02", "CPF_G02a"},
            {"vDesc_I17", "indTot_I17b vOutro_I17a"},
            {"vICMS_N17", "motDesICMS_N28"},
        };
        std::string text = ReadFile(ShippedDictionary110());
        for (const Addition& addition : additions) {
            const std::size_t field = text.find("nome=\"" + std::string(addition.after) + "\"");
            const std::size_t lineEnd = text.find('\n', field) + 1;
            std::string inserted;
            std::size_t begin = 0;
            while (begin < addition.fields.size()) {
                std::size_t end = addition.fields.find(' ', begin);
                if (end == std::string_view::npos) end = addition.fields.size();
                inserted += "      <campo nome=\"" +
                            std::string(addition.fields.substr(begin, end - begin)) +
                            "\" tamanho=\"60\" requerido=\"n\" tagvazia=\"n\" visible=\"s\" "
                            "tpnode=\"elemento\"/>\n";
                begin = end + 1;
            }
            text.insert(lineEnd, inserted);
        }
        return folder.Write("NFeDataSetsRegras.xml", text);
    }();
    return path;
}

// A note that passes every published rule: a sale inside São Paulo of one product whose totals
// match, then the changes of a case.
struct NoteChanges {
    FieldValues header{};
    FieldValues item{};
    std::vector<FieldValues> references{};  // one NREF record each
};

// One case of a table: a clean note with changes, and the rule that breaks first.
struct RuleCase {
    const char* description;
    NoteChanges changes;
    const char* broken;  // "" when the note passes every rule
    const char* exceptions = "";
};

inline void PrintTo(const RuleCase& ruleCase, std::ostream* out) { *out << ruleCase.description; }

// The case's description as a test name.
inline std::string CaseName(const ::testing::TestParamInfo<RuleCase>& info) {
    std::string name;
    for (const char* c = info.param.description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

inline FieldValues With(FieldValues base, const FieldValues& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// A foreign recipient that every recipient rule accepts.
inline const FieldValues kForeignRecipient = {{"CNPJ_E02", ""},        {"UF_E12", "EX"},
                                              {"cMun_E10", "9999999"}, {"xMun_E11", "EXTERIOR"},
                                              {"cPais_E14", "1600"},   {"IE_E17", ""}};
// An export item that the item rules accept for a foreign recipient.
inline const FieldValues kExportItem = {{"CFOP_I08", "7101"},
                                        {"NCM_I05", "12345678"},
                                        {"CST_N12", "41"},
                                        {"UFEmbarq_ZA02", "SP"},
                                        {"xLocEmbarq_ZA03", "Santos"}};

inline FieldValues CleanHeader() {
    return {{"UF_E12", "SP"},
            {"cMun_E10", "3550308"},
            {"xMun_E11", "Sao Paulo"},
            {"cPais_E14", "1058"}};
}

inline FieldValues CleanItem() { return {{"indTot_I17b", "1"}}; }

inline void FillRecords(TvlxNFeCustomDataSet& note, std::string_view part,
                        const std::vector<FieldValues>& records) {
    for (const FieldValues& record : records) {
        note.IncluirPart(part);
        Fill(note, record);
        note.SalvarPart(part);
    }
}

// Starts the note and fills it, without saving it: the own rules run on this state.
inline void FillNote(TvlxNFeCustomDataSet& note, const NoteChanges& changes) {
    note.Incluir();
    FillMinimalHeader(note);
    Fill(note, CleanHeader());
    Fill(note, changes.header);
    FieldValues item = CleanItem();
    item.insert(item.end(), changes.item.begin(), changes.item.end());
    AddMinimalItem(note, "1", "P1", item);
    FillRecords(note, "NREF", changes.references);
}

// A noon in the week after the notes' emission date (2009-05-20).
inline LocalDateTime PinnedNow() {
    using namespace std::chrono;
    return {year{2009} / May / 25, hours{12}};
}

// Runs the published rules of a pl_006 package over a saved note; the name of the rule that
// broke, "" when none did. Other failures pass on.
inline std::string BrokenRule(TvlxNFeCustomDataSet& note, const std::string& exceptions = "",
                              const RuleClock& clock = PinnedNow) {
    TvlxControllerRulesNFe controller;
    controller.SetNFeDataSet(&note);
    controller.SetVersaoEsquema(TVersaoEsquema::pl_006f);
    controller.SetExcecoesDeRegras(exceptions);
    controller.SetClock(clock);
    try {
        controller.AplicarRegras(TTipoRegraKind::rkSefaz);
    } catch (const EvlxNFeRuleException& violation) {
        const std::string message = violation.Message();
        return message.substr(1, message.find(']') - 1);
    }
    return "";
}

// A saved note with the changes; the rules' verdict on it.
inline std::string BrokenRuleOf(const NoteChanges& changes, const std::string& exceptions = "") {
    TvlxDS_pl005a note;
    note.SetXMLDicionario(RulesDictionary());
    FillNote(note, changes);
    note.Salvar();
    return BrokenRule(note, exceptions);
}

}  // namespace trevolan::testing
