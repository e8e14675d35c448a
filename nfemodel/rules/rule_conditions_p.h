#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "nfemodel/rules/nfe_rule.h"

namespace trevolan {

// The conditions of each family of rules by rule name; the registration table joins them with
// the rows that name, order and word the rules.
using RuleConditions = std::vector<std::pair<std::string_view, RuleCondition>>;

// Identification, referenced documents, issuer, recipient, pickup and delivery, transport.
RuleConditions NoteRuleConditions();
// Per-item checks of products and taxes, and the ISSQN checks.
RuleConditions ItemRuleConditions();
// Totals against the sum over the items.
RuleConditions TotalRuleConditions();
// The own rules, which write defaults and never report.
RuleConditions OwnRuleConditions();

}  // namespace trevolan
