#pragma once

#include <vector>

#include "report/document/document.h"

namespace trevolan::report {

// Item lists of finished documents kept for the next document the same thread lays out: a
// warm export then fills memory it already owns instead of fresh pages the system must map
// (and the allocator returns to it when the document is freed).
class DisplayItemPool {
public:
    // An empty list, with the capacity of a list given back earlier when there is one.
    static std::vector<DisplayItem> Take();
    // Keeps the list's memory (its items are destroyed) while the pool holds fewer than a few.
    static void Give(std::vector<DisplayItem>&& items);
};

}  // namespace trevolan::report
