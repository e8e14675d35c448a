/*
 * Evaluates one rule over a note. execute first requires a note to be set, then tests the stored
 * condition with the rule itself as its argument, and raises the formatted rejection when the
 * condition holds. ParteInformada lets a condition ask the note whether a part holds data.
 */
#include "nfemodel/rules/nfe_rule.h"

#include "foundation/exceptions/exceptions.h"
#include "nfemodel/dictionary/vlx_xml_data_set.h"

namespace trevolan {

TvlxNFeRule::TvlxNFeRule(std::string aName, std::string aFieldName, std::string aCodMensagem,
                         std::string aMensagem, RuleCondition aCondition)
    : TvlxRule(std::move(aName), std::move(aFieldName)),
      fCodMensagem(std::move(aCodMensagem)),
      fMensagem(std::move(aMensagem)),
      fCondition(std::move(aCondition)) {
    // Every rule is enabled at construction.
    SetEnabled(true);
}

void TvlxNFeRule::execute() {
    if (!GetDataSet()) throw EvlxNFeRuleException("DataSet não configurado para validação da NFe.");
    // The condition reads the note through this rule's Nota().
    if (fCondition(*this)) RegraViolada();
}

void TvlxNFeRule::RegraViolada() const {
    // The message joins the name, code, text and field in this order.
    throw EvlxNFeRuleException::CreateFmt("[%s]: %s - %s.\r\nVerifique o Campo: %s",
                                          {GetName(), fCodMensagem, fMensagem, GetFieldName()});
}

bool TvlxNFeRule::ParteInformada(std::string_view aParte) const {
    return Nota().PossuiDados(Nota().FindDataSet(aParte));
}

}  // namespace trevolan
