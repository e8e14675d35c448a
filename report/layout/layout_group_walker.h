#pragma once

#include <cstddef>
#include <vector>

#include "platform/dataset.h"
#include "report/layout/layout_template.h"

namespace trevolan::report {

class BandFiller;

// Told, with the view's cursor on the right record, when each band of a banded run prints.
class GroupListener {
public:
    virtual ~GroupListener() = default;
    virtual void GroupHeader(std::size_t group) = 0;
    virtual void Detail() = 0;
    // The cursor is on the last record of the group.
    virtual void GroupFooter(std::size_t group) = 0;
};

// Runs a view's records through its groups, outermost first: a group breaks when its field's
// value changes, or at every record. Group footers are told on the group's last record, so the
// cursor steps back one record when a break is only seen on the next one. Only the view's own
// cursor moves (details follow it); nothing is read ahead but the break fields.
class GroupWalker {
public:
    static void Walk(Dataset& view, const std::vector<CompiledGroup>& groups,
                     const BandFiller& values, GroupListener& listener);
    // Without data: every header, the detail and every footer once.
    static void WalkOnce(const std::vector<CompiledGroup>& groups, GroupListener& listener);
};

}  // namespace trevolan::report
