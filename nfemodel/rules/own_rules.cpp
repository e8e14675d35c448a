// The own rules: defaults written into the note before it is saved. They never report.

#include "nfemodel/rules/rule_conditions_p.h"
#include "nfemodel/rules/rule_reading_p.h"

namespace trevolan {

using namespace rule_reading;

RuleConditions OwnRuleConditions() {
    return {
        // A foreign recipient goes without CPF, and with its CNPJ empty.
        {"Korva1",
         [](const TvlxNFeRule& r) {
             if (Valor(r, "UF_E12") == "EX") {
                 Gravar(r, "CNPJ_E02", "");
                 Gravar(r, "CPF_E03", "NULL");
             }
             return false;
         }},
        // A recipient identified by CPF goes without CNPJ.
        {"Korva2",
         [](const TvlxNFeRule& r) {
             const std::string& cpf = Valor(r, "CPF_E03");
             if (Preenchido(cpf) && !Nulo(cpf)) Gravar(r, "CNPJ_E02", "NULL");
             return false;
         }},
        {"Korva3",
         [](const TvlxNFeRule& r) {
             const std::string& cnf = Valor(r, "cNF_B03");
             if (cnf.empty() || cnf == "0") Gravar(r, "cNF_B03", std::string(Valor(r, "nNF_B08")));
             return false;
         }},
        {"Korva4",
         [](const TvlxNFeRule& r) {
             if (Valor(r, "verProc_B27").empty()) Gravar(r, "verProc_B27", "1.0");
             return false;
         }},
    };
}

}  // namespace trevolan
