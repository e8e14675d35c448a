#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "nfemodel/rules/nfe_rule.h"

namespace trevolan {

// One row of the registration table: what a rule is called and what its report quotes.
struct RuleRegistration {
    std::string_view name;
    std::string_view code;
    std::string_view field;
    std::string_view message;
};

// The published rules of manual 4.0 (schema packages pl_006*), in the order they run.
const std::vector<RuleRegistration>& RegrasManual2();
// The own rules that fill defaults, in the order they run.
const std::vector<RuleRegistration>& RegrasKorva();

// The rule of a row with its condition; std::logic_error for a name that has no condition.
std::unique_ptr<TvlxNFeRule> CriarRegra(const RuleRegistration& aRegistro);

}  // namespace trevolan
