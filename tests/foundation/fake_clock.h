#pragma once

#include <chrono>
#include <functional>

#include "foundation/files/monotonic_clock.h"

namespace trevolan::testing {

// A clock that moves only when the code under test sleeps; onSleep runs after each pause, so a
// test can change the world (release a lock, mount a folder) while the code waits.
class FakeClock : public MonotonicClock {
public:
    std::chrono::milliseconds Now() override { return now_; }
    void Sleep(std::chrono::milliseconds duration) override {
        now_ += duration;
        ++sleeps_;
        if (onSleep) onSleep(sleeps_);
    }

    int Sleeps() const { return sleeps_; }
    std::chrono::milliseconds Elapsed() const { return now_ - start_; }

    std::function<void(int sleeps)> onSleep;

private:
    // Far from zero, so that code which assumes the clock starts at zero is caught.
    const std::chrono::milliseconds start_{std::chrono::hours(24 * 365)};
    std::chrono::milliseconds now_ = start_;
    int sleeps_ = 0;
};

}  // namespace trevolan::testing
