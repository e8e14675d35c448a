#include "report/document/display_item_pool.h"

#include <cstddef>

namespace trevolan::report {

namespace {

// Enough for the pages of a usual document; a longer one gives back only its first pages.
constexpr std::size_t kPooledLists = 8;

// A document freed while its thread ends (held by a thread-local or static owner) may outlive
// the pool; the state, trivially destroyed, tells when the pool is gone.
enum class PoolState { Unused, Alive, Gone };
thread_local PoolState poolState = PoolState::Unused;

struct ThreadPool {
    ThreadPool() { poolState = PoolState::Alive; }
    ~ThreadPool() { poolState = PoolState::Gone; }
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::vector<std::vector<DisplayItem>> lists;
};

// Null once the thread's pool has been destroyed.
std::vector<std::vector<DisplayItem>>* Lists() {
    if (poolState == PoolState::Gone) {
        return nullptr;
    }
    thread_local ThreadPool pool;
    return &pool.lists;
}

}  // namespace

std::vector<DisplayItem> DisplayItemPool::Take() {
    std::vector<std::vector<DisplayItem>>* lists = Lists();
    if (lists == nullptr || lists->empty()) {
        return {};
    }
    std::vector<DisplayItem> items = std::move(lists->back());
    lists->pop_back();
    return items;
}

void DisplayItemPool::Give(std::vector<DisplayItem>&& items) {
    if (items.capacity() == 0) {
        return;
    }
    std::vector<std::vector<DisplayItem>>* lists = Lists();
    if (lists == nullptr || lists->size() >= kPooledLists) {
        return;
    }
    items.clear();
    lists->push_back(std::move(items));
}

}  // namespace trevolan::report
