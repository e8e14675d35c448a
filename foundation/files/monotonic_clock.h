#pragma once

#include <chrono>

namespace trevolan {

// Time for waits that poll: a clock that never goes back and a pause. Tests give a fake that
// advances only when asked, so a 30-second wait takes no real time.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;

    // Time since a fixed, arbitrary point.
    virtual std::chrono::milliseconds Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The steady clock of the system and a real pause of the calling thread.
MonotonicClock& SystemMonotonicClock();

}  // namespace trevolan
