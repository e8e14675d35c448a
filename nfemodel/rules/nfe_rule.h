#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "nfemodel/rules/rule.h"
#include "nfemodel/rules/rule_clock.h"

namespace trevolan {

class TvlxNFeRule;

// The condition of one rule: true when the note breaks it. An own rule writes its defaults and
// returns false.
using RuleCondition = std::function<bool(const TvlxNFeRule&)>;

// A rule with a rejection code and message. Each rule is one condition; the registration table
// gives it its name, field, code and message.
class TvlxNFeRule : public TvlxRule {
public:
    TvlxNFeRule(std::string aName, std::string aFieldName, std::string aCodMensagem,
                std::string aMensagem, RuleCondition aCondition);

    const std::string& GetCodMensagem() const { return fCodMensagem; }
    const std::string& GetMensagem() const { return fMensagem; }
    // The local clock unless a test sets its own.
    const RuleClock& GetClock() const { return clock_; }
    void SetClock(RuleClock value) { clock_ = std::move(value); }

    // EvlxNFeRuleException "DataSet não configurado para validação da NFe." without a note;
    // otherwise tests the condition and reports a broken rule.
    void execute() override;
    // Raises EvlxNFeRuleException "[name]: code - message.\r\nVerifique o Campo: field".
    [[noreturn]] void RegraViolada() const;
    // Whether the current record of the part holds data (the dictionary's PossuiDados).
    bool ParteInformada(std::string_view aParte) const;
    // The note being checked; only valid while execute runs.
    TvlxXMLDataSet& Nota() const { return *GetDataSet(); }

private:
    std::string fCodMensagem;
    std::string fMensagem;
    RuleCondition fCondition;
    RuleClock clock_ = LocalNow;
};

}  // namespace trevolan
