/*
 * Walks a view's records once through nested groups. It keeps each group's key from its header in
 * keys, and after each step compares the next record's keys outermost first. level becomes the
 * outermost group that broke. Footers then run from the innermost group out to level, and headers
 * run from level inward. Groups without a field slot break at every record.
 */
#include "report/layout/layout_group_walker.h"

#include <string>

#include "report/layout/layout_band_filler.h"

namespace trevolan::report {

namespace {

bool PerRecord(const CompiledGroup& group) { return group.fieldSlot < 0; }

// Footers run innermost first: with from 1 and count 3 it calls group 2, then group 1.
void Footers(std::size_t from, std::size_t count, GroupListener& listener) {
    for (std::size_t group = count; group > from; --group) {
        listener.GroupFooter(group - 1);
    }
}

}  // namespace

void GroupWalker::Walk(Dataset& view, const std::vector<CompiledGroup>& groups,
                       const BandFiller& values, GroupListener& listener) {
    view.First();
    if (view.IsEmpty()) {
        return;
    }
    const std::size_t count = groups.size();
    std::vector<std::string> keys(count);
    // Keys are copied into keys when a header prints, so they can be compared after the cursor has
    // moved on.
    auto key = [&](std::size_t group) {
        return PerRecord(groups[group]) ? std::string_view()
                                        : values.FieldValue(groups[group].fieldSlot);
    };
    std::size_t level = 0;
    while (true) {
        for (std::size_t group = level; group < count; ++group) {
            keys[group] = key(group);
            listener.GroupHeader(group);
        }
        listener.Detail();
        // Only the first group is checked. Once it breaks at every record, every group inside it
        // breaks as well.
        if (count > 0 && PerRecord(groups[0])) {
            // Every group breaks at every record: no need to look at the next one first.
            Footers(0, count, listener);
            view.Next();
            if (view.Eof()) {
                return;
            }
            level = 0;
            continue;
        }
        view.Next();
        if (view.Eof()) {
            Footers(0, count, listener);
            return;
        }
        // count means no group broke, so the loop prints only the next detail.
        level = count;
        for (std::size_t group = 0; group < count; ++group) {
            if (PerRecord(groups[group]) || key(group) != keys[group]) {
                level = group;
                break;
            }
        }
        if (level < count) {
            // The cursor steps back so the footers are filled from the group's last record, then
            // steps forward again before the headers.
            view.Prior();
            Footers(level, count, listener);
            view.Next();
        }
    }
}

void GroupWalker::WalkOnce(const std::vector<CompiledGroup>& groups, GroupListener& listener) {
    for (std::size_t group = 0; group < groups.size(); ++group) {
        listener.GroupHeader(group);
    }
    listener.Detail();
    Footers(0, groups.size(), listener);
}

}  // namespace trevolan::report
