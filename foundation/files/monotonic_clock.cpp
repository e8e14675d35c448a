/*
 * Supplies the single real MonotonicClock of the process: it reads the steady clock in whole
 * milliseconds and pauses the calling thread.
 */
#include "foundation/files/monotonic_clock.h"

#include <thread>

namespace trevolan {
namespace {

class SteadyClock : public MonotonicClock {
public:
    std::chrono::milliseconds Now() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    void Sleep(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

}  // namespace

MonotonicClock& SystemMonotonicClock() {
    // Made on the first call and shared by every caller.
    static SteadyClock clock;
    return clock;
}

}  // namespace trevolan
