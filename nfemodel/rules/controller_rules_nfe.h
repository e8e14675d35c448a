#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/nfe/nfe_versions.h"
#include "nfemodel/rules/rule.h"
#include "nfemodel/rules/rule_clock.h"

namespace trevolan {

class TvlxNFeCustomDataSet;

// The two lists of rules: the own rules that fill defaults before a note is saved, and the
// published SEFAZ rules checked after it is saved.
enum class TTipoRegraKind { rkKorva, rkSefaz };

// Builds one list of rules and runs it over a note. One controller serves one call: set the
// note, the exceptions and the schema package, then AplicarRegras.
class TvlxControllerRulesNFe {
public:
    TvlxControllerRulesNFe();
    ~TvlxControllerRulesNFe();
    TvlxControllerRulesNFe(const TvlxControllerRulesNFe&) = delete;
    TvlxControllerRulesNFe& operator=(const TvlxControllerRulesNFe&) = delete;

    // The note the rules read; not owned.
    TvlxNFeCustomDataSet* GetNFeDataSet() const { return fNFeDataSets; }
    void SetNFeDataSet(TvlxNFeCustomDataSet* value) { fNFeDataSets = value; }
    // Rule names to skip. A rule is skipped when its name occurs anywhere in the text (case
    // matters, separators are free), so "GB25.1" also skips GB25.
    const std::string& GetExcecoesDeRegras() const { return fExcecoesDeRegras; }
    void SetExcecoesDeRegras(std::string value) { fExcecoesDeRegras = std::move(value); }
    TVersaoEsquema GetVersaoEsquema() const { return fVersaoEsquema; }
    void SetVersaoEsquema(TVersaoEsquema value) { fVersaoEsquema = value; }
    // The clock the rules read the current date from; the local clock by default.
    void SetClock(RuleClock value) { clock_ = std::move(value); }

    // Builds the list of the type and runs it; the first failure of a rule (its violation or
    // any error while reading the note) ends the run and passes on. The list is empty again
    // afterwards on every path. The pl_005 packages have no published rule.
    void AplicarRegras(TTipoRegraKind aTipoRegra);

private:
    void CarregarRegrasKorva();
    void CarregarRegrasSefaz();
    void CarregarRegrasManual2();
    void ExecutarRegras();
    void LimparRegras() { fListRules.clear(); }
    bool RegraExcetuada(std::string_view aNome) const;

    std::vector<std::unique_ptr<TvlxRule>> fListRules;
    TvlxNFeCustomDataSet* fNFeDataSets = nullptr;
    std::string fExcecoesDeRegras;
    TVersaoEsquema fVersaoEsquema = TVersaoEsquema::pl_005a;
    RuleClock clock_ = LocalNow;
};

}  // namespace trevolan
