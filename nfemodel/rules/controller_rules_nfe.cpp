/*
 * Runs one kind of rule list over a note. AplicarRegras empties the list, loads the own or the
 * published rules from their registration tables, and runs each rule unless it is excepted. The
 * list is emptied again on both the normal and the failing path. Published rules are loaded only
 * for packages whose manual is vm40, and each one gets the controller's clock.
 */
#include "nfemodel/rules/controller_rules_nfe.h"

#include "nfemodel/document/nfe_custom_data_set.h"
#include "nfemodel/rules/rule_table.h"

namespace trevolan {

TvlxControllerRulesNFe::TvlxControllerRulesNFe() = default;
TvlxControllerRulesNFe::~TvlxControllerRulesNFe() = default;

void TvlxControllerRulesNFe::AplicarRegras(TTipoRegraKind aTipoRegra) {
    LimparRegras();
    try {
        switch (aTipoRegra) {
            case TTipoRegraKind::rkKorva:
                CarregarRegrasKorva();
                break;
            case TTipoRegraKind::rkSefaz:
                CarregarRegrasSefaz();
                break;
        }
        ExecutarRegras();
    } catch (...) {
        LimparRegras();
        throw;
    }
    LimparRegras();
}

void TvlxControllerRulesNFe::CarregarRegrasKorva() {
    for (const RuleRegistration& registro : RegrasKorva())
        fListRules.push_back(CriarRegra(registro));
}

void TvlxControllerRulesNFe::CarregarRegrasSefaz() {
    // Manual 3.0 (the pl_005 packages) has no published rule.
    if (VersaoEsquemaParaManual(fVersaoEsquema) == TVersaoManual::vm40) CarregarRegrasManual2();
}

void TvlxControllerRulesNFe::CarregarRegrasManual2() {
    for (const RuleRegistration& registro : RegrasManual2()) {
        auto rule = CriarRegra(registro);
        rule->SetClock(clock_);
        fListRules.push_back(std::move(rule));
    }
}

void TvlxControllerRulesNFe::ExecutarRegras() {
    for (const auto& rule : fListRules) {
        // Every rule receives the note before the exception check, whether or not it runs.
        rule->SetDataSet(fNFeDataSets);
        if (!RegraExcetuada(rule->GetName())) rule->execute();
    }
}

bool TvlxControllerRulesNFe::RegraExcetuada(std::string_view aNome) const {
    // An empty name is never excepted. Otherwise any substring match counts: with "GI08.1;GU05"
    // the rules GI08, GI08.1 and GU05 are all skipped.
    return !aNome.empty() && fExcecoesDeRegras.find(aNome) != std::string::npos;
}

}  // namespace trevolan
