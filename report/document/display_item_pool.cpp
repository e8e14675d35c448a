#include "report/document/display_item_pool.h"

#include <cstddef>

namespace trevolan::report {

namespace {

// Enough for the pages of a usual document; a longer one gives back only its first pages.
constexpr std::size_t kPooledLists = 8;

std::vector<std::vector<DisplayItem>>& ThreadPool() {
    thread_local std::vector<std::vector<DisplayItem>> pool;
    return pool;
}

}  // namespace

std::vector<DisplayItem> DisplayItemPool::Take() {
    std::vector<std::vector<DisplayItem>>& pool = ThreadPool();
    if (pool.empty()) {
        return {};
    }
    std::vector<DisplayItem> items = std::move(pool.back());
    pool.pop_back();
    return items;
}

void DisplayItemPool::Give(std::vector<DisplayItem>&& items) {
    std::vector<std::vector<DisplayItem>>& pool = ThreadPool();
    if (pool.size() >= kPooledLists || items.capacity() == 0) {
        return;
    }
    items.clear();
    pool.push_back(std::move(items));
}

}  // namespace trevolan::report
