/*
 * Works out each element's top by following its anchor chain. An unresolved item walks up through
 * its anchors, stacking them, until it reaches a resolved one or none. It then resolves the stack
 * from the top down, so an anchor's final top is known before the items that follow it.
 */
#include "report/layout/layout_shift.h"

#include <algorithm>
#include <cstddef>

namespace trevolan::report {

std::vector<double> ShiftResolver::Resolve(const std::vector<ShiftItem>& items) {
    enum class State { Open, Resolving, Done };
    std::vector<double> tops(items.size());
    std::vector<State> states(items.size(), State::Open);
    std::vector<std::size_t> chain;
    for (std::size_t start = 0; start < items.size(); ++start) {
        // Walk up the anchors to the first resolved one, then come back down the chain.
        std::size_t current = start;
        while (states[current] == State::Open) {
            states[current] = State::Resolving;
            chain.push_back(current);
            int anchor = items[current].anchor;
            // A missing anchor, or one already on this walk, ends the chain, and that item keeps
            // its design top.
            if (anchor < 0 || static_cast<std::size_t>(anchor) >= items.size() ||
                states[static_cast<std::size_t>(anchor)] == State::Resolving) {
                break;
            }
            current = static_cast<std::size_t>(anchor);
        }
        for (auto position = chain.rbegin(); position != chain.rend(); ++position) {
            const ShiftItem& item = items[*position];
            double top = item.designTop;
            int anchor = item.anchor;
            if (anchor >= 0 && static_cast<std::size_t>(anchor) < items.size() &&
                states[static_cast<std::size_t>(anchor)] == State::Done) {
                const ShiftItem& above = items[static_cast<std::size_t>(anchor)];
                // Example: an anchor at top 10, designed 20 tall, comes out 35 tall, so its bottom
                // moved 15 and a dependent designed at 40 lands at 55; at 15 tall, moved is -5 and
                // the dependent stays at 40.
                double moved = tops[static_cast<std::size_t>(anchor)] + above.height -
                               (above.designTop + above.designHeight);
                top += std::max(0.0, moved);
            }
            tops[*position] = top;
            states[*position] = State::Done;
        }
        chain.clear();
    }
    return tops;
}

}  // namespace trevolan::report
