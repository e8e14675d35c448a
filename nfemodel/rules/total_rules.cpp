// Conditions of the total rules: a total of the note against the sum of a field over the items
// it covers, within 1.00 either way, both ends included.

#include <string>

#include "foundation/nfe/check_digits.h"
#include "nfemodel/rules/rule_conditions_p.h"
#include "nfemodel/rules/rule_reading_p.h"
#include "nfemodel/rules/valor_nfe.h"

namespace trevolan {

using namespace rule_reading;

namespace {

using Inclusion = bool (*)(const TvlxNFeRule&);

bool Todos(const TvlxNFeRule&) { return true; }
bool ComOrigem(const TvlxNFeRule& r) { return Preenchido(Valor(r, "orig_N11")); }
bool SujeitoAoISSQN(const TvlxNFeRule& r) { return Preenchido(Valor(r, "vISSQN_U04")); }

// Sums the item field over the included items and reports when the total lies farther than 1 from
// that sum; a note with no items sums to 0, so any total beyond 1 reports.
RuleCondition TotalDifere(std::string campoItem, std::string campoTotal, Inclusion incluido) {
    return [campoItem = std::move(campoItem), campoTotal = std::move(campoTotal),
            incluido](const TvlxNFeRule& r) {
        long double soma = 0;
        // The predicate always returns false, so the walk covers every item and leaves the item
        // part past its last record; the inclusion test reads the current item's fields.
        AlgumItem(r, [&] {
            if (incluido(r)) soma += StrToValorNFe(Valor(r, campoItem));
            return false;
        });
        // Example: items of 10.00 and 20.50 sum to 30.50; a total of 31.50 passes, 31.51 reports.
        return !DentroDaTolerancia(soma, StrToValorNFe(Valor(r, campoTotal)), 1);
    };
}

}  // namespace

// GW03 leaves only CST 51 out of the base sum, and GW18 sums vProd_I11 over ISSQN items against
// the services total.
RuleConditions TotalRuleConditions() {
    return {
        {"GW03", TotalDifere("vBC_N15", "vBC_W03",
                             [](const TvlxNFeRule& r) { return Valor(r, "CST_N12") != "51"; })},
        // Exempt ICMS (CST 40 for reasons 7 and 8) and deferred ICMS (CST 51) stay out.
        {"GW04", TotalDifere("vICMS_N17", "vICMS_W04",
                             [](const TvlxNFeRule& r) {
                                 const std::string& cst = Valor(r, "CST_N12");
                                 const std::string& motivo = Valor(r, "motDesICMS_N28");
                                 // CST 40 with reason 7 stays out, CST 40 with reason 9 is summed,
                                 // and CST 51 stays out whatever its reason.
                                 const bool desonerado =
                                     cst == "40" && (motivo == "7" || motivo == "8");
                                 return !desonerado && cst != "51";
                             })},
        {"GW05", TotalDifere("vBCST_N21", "vBCST_W05", Todos)},
        {"GW06", TotalDifere("vICMSST_N23", "vST_W06", Todos)},
        {"GW07", TotalDifere("vProd_I11", "vProd_W07",
                             [](const TvlxNFeRule& r) {
                                 // Only items marked indTot 1 that also carry an ICMS origin count
                                 // toward the products total.
                                 return Valor(r, "indTot_I17b") == "1" && ComOrigem(r);
                             })},
        {"GW08", TotalDifere("vFrete_I15", "vFrete_W08", Todos)},
        {"GW09", TotalDifere("vSeg_I16", "vSeg_W09", Todos)},
        {"GW10", TotalDifere("vDesc_I17", "vDesc_W10", Todos)},
        {"GW12", TotalDifere("vIPI_O14", "vIPI_W12", Todos)},
        {"GW11", TotalDifere("vII_P04", "vII_W11", Todos)},
        {"GW13", TotalDifere("vPIS_Q09", "vPIS_W13", ComOrigem)},
        {"GW14", TotalDifere("vCOFINS_S11", "vCOFINS_W14", ComOrigem)},
        {"GW15", TotalDifere("vOutro_I17a", "vOutro_W15", Todos)},
        {"GW18", TotalDifere("vProd_I11", "vServ_W18", SujeitoAoISSQN)},
        {"GW19", TotalDifere("vBC_U02", "vBC_W19", Todos)},
        {"GW20", TotalDifere("vISSQN_U04", "vISS_W20", Todos)},
        {"GW21", TotalDifere("vPIS_Q09", "vPIS_W21", SujeitoAoISSQN)},
        {"GW22", TotalDifere("vCOFINS_S11", "vCOFINS_W22", SujeitoAoISSQN)},
    };
}

}  // namespace trevolan
