// Conditions of the item rules: every item is tested in turn and the first that fails breaks
// the rule. A note without items passes them all.

#include <initializer_list>
#include <string>

#include "foundation/nfe/check_digits.h"
#include "nfemodel/rules/rule_conditions_p.h"
#include "nfemodel/rules/rule_reading_p.h"
#include "nfemodel/rules/valor_nfe.h"

namespace trevolan {

using namespace rule_reading;

namespace {

using ItemTest = bool (*)(const TvlxNFeRule&);

// True when some item fails the test.
RuleCondition PorItem(ItemTest falha) {
    // The item test is captured by value in the returned condition, and AlgumItem calls it once
    // per item.
    return [falha](const TvlxNFeRule& r) { return AlgumItem(r, [&] { return falha(r); }); };
}

// The first character of the item's CFOP: the kind of operation.
std::string DigitoCFOP(const TvlxNFeRule& r) { return Copy(Valor(r, "CFOP_I08"), 1, 1); }

// Exact match against each option; an empty value matches none of the options used in this file.
bool Entre(std::string_view valor, std::initializer_list<std::string_view> opcoes) {
    for (const std::string_view opcao : opcoes)
        if (valor == opcao) return true;
    return false;
}

// The NCM is counted in code points, so an empty or seven-digit code counts as incomplete.
bool NcmIncompleto(const TvlxNFeRule& r) { return CodePointCount(Valor(r, "NCM_I05")) != 8; }

// Compares the UF of the E part with the UF of the C part.
bool UFsIguais(const TvlxNFeRule& r) { return Valor(r, "UF_E12") == Valor(r, "UF_C12"); }

// Counts the records of the named part as the note's FindDataSet resolves it.
int Registros(const TvlxNFeRule& r, std::string_view parte) {
    return r.Nota().FindDataSet(parte).RecordCount();
}

}  // namespace

// Each entry pairs a rule name with a condition that is true when the note breaks the rule.
RuleConditions ItemRuleConditions() {
    return {
        {"GI03", PorItem([](const TvlxNFeRule& r) { return !ValidaGTIN(Valor(r, "cEAN_I03")); })},
        {"GI12",
         PorItem([](const TvlxNFeRule& r) { return !ValidaGTIN(Valor(r, "cEANTrib_I12")); })},
        {"GI08", PorItem([](const TvlxNFeRule& r) {
             // For example, tpNF "1" with CFOP 1102 has first digit "1" and breaks the rule.
             return Valor(r, "tpNF_B11") == "1" && Entre(DigitoCFOP(r), {"1", "2", "3"});
         })},
        {"GI08.1", PorItem([](const TvlxNFeRule& r) {
             return Valor(r, "tpNF_B11") == "0" && Entre(DigitoCFOP(r), {"5", "6", "7"});
         })},
        {"GI08.2", PorItem([](const TvlxNFeRule& r) {
             return Entre(DigitoCFOP(r), {"3", "7"}) && Valor(r, "UF_E12") != "EX";
         })},
        {"GI08.3", PorItem([](const TvlxNFeRule& r) {
             const std::string& ufEmitente = Valor(r, "UF_C12");
             // Every clause must hold: a "5" CFOP, a different UF on E, a filled IE_E17, a
             // UFCons_L120 other than the issuer's UF, and a modFrete_X02 other than "9".
             return DigitoCFOP(r) == "5" && Valor(r, "UF_E12") != ufEmitente &&
                    Preenchido(Valor(r, "IE_E17")) && Valor(r, "UFCons_L120") != ufEmitente &&
                    Valor(r, "modFrete_X02") != "9";
         })},
        {"GI08.4", PorItem([](const TvlxNFeRule& r) {
             // GI08.4 and GI08.5 split on the first digit: "1" or "5" needs equal UFs, while any
             // other digit needs different UFs. CFOP 6102 with both UFs "SP" breaks GI08.5.
             return Entre(DigitoCFOP(r), {"1", "5"}) && !UFsIguais(r);
         })},
        {"GI08.5", PorItem([](const TvlxNFeRule& r) {
             return !Entre(DigitoCFOP(r), {"1", "5"}) && UFsIguais(r);
         })},
        {"GI08.6", PorItem([](const TvlxNFeRule& r) {
             return Entre(DigitoCFOP(r), {"3", "7"}) && NcmIncompleto(r);
         })},
        {"GI08.7", PorItem([](const TvlxNFeRule& r) {
             // A CFOP starting with "3" needs at least one DI record.
             return Registros(r, "DI") == 0 && DigitoCFOP(r) == "3";
         })},
        {"GI08.8", PorItem([](const TvlxNFeRule& r) {
             return DigitoCFOP(r) == "7" &&
                    (Valor(r, "UFEmbarq_ZA02").empty() || Valor(r, "xLocEmbarq_ZA03").empty());
         })},
        {"GN12", PorItem([](const TvlxNFeRule& r) {
             return DigitoCFOP(r) == "7" && Valor(r, "CST_N12") != "41";
         })},
        {"GN17", PorItem([](const TvlxNFeRule& r) {
             // The CST is upper-cased before the check; only the six listed codes are tested.
             if (!Entre(UpperCase(Valor(r, "CST_N12")), {"00", "10", "20", "51", "70", "90"}))
                 return false;
             // The expected value is vBC times pICMS over 100, e.g. 1000.00 at 18 gives 180;
             // vICMS_N17 is then compared with it at tolerance 1.
             const long double esperado =
                 StrToValorNFe(Valor(r, "vBC_N15")) * StrToValorNFe(Valor(r, "pICMS_N16")) / 100;
             return !DentroDaTolerancia(StrToValorNFe(Valor(r, "vICMS_N17")), esperado, 1);
         })},
        {"GO07", PorItem([](const TvlxNFeRule& r) {
             return Entre(Valor(r, "CST_O09"), {"00", "49", "50", "99"}) && NcmIncompleto(r);
         })},
        {"GI01", PorItem([](const TvlxNFeRule& r) { return Registros(r, "DI") > 100; })},
        // Every import declaration of the item, not only the one the cursor stands on.
        {"GI18", PorItem([](const TvlxNFeRule& r) {
             TXmlDataSet& declaracoes = r.Nota().FindDataSet("DI");
             // AlgumRegistro moves over the DI records, and the ADI count is taken for each of
             // them.
             return AlgumRegistro(declaracoes, [&] { return Registros(r, "ADI") > 100; });
         })},
        {"GY01", PorItem([](const TvlxNFeRule& r) { return Registros(r, "DUP") > 120; })},
        {"GN28", PorItem([](const TvlxNFeRule& r) {
             return Valor(r, "motDesICMS_N28") == "7" && Valor(r, "ISUF_E18").empty();
         })},
        {"GN28.1", PorItem([](const TvlxNFeRule& r) {
             return Valor(r, "motDesICMS_N28") == "7" &&
                    !Entre(Valor(r, "CFOP_I08"), {"6109", "6110"});
         })},
        {"GN28.2", PorItem([](const TvlxNFeRule& r) {
             // Only the literal text "0.00" counts as zero here, so a value of "0" does not meet
             // this clause.
             return Preenchido(Valor(r, "motDesICMS_N28")) && Valor(r, "vICMS_N17") == "0.00";
         })},
        // The ISSQN rules look at every item: checking only the one the cursor stands on would
        // pass a note whose other items break them.
        {"GU01", PorItem([](const TvlxNFeRule& r) {
             // The U part holding data makes IM_C19 required.
             return r.ParteInformada("U") && Valor(r, "IM_C19").empty();
         })},
        {"GU05", PorItem([](const TvlxNFeRule& r) {
             const std::string& municipio = Valor(r, "cMunFG_U05");
             // An empty municipality passes; only a filled code is validated.
             return Preenchido(municipio) && !ValidaCodigoMunicipio(municipio);
         })},
    };
}

}  // namespace trevolan
