#pragma once

#include <chrono>
#include <cstdint>

namespace trevolan {

// The limits of one transfer attempt, judged from what the transfer has moved at each look, with
// L the time-out:
// - no L may pass without a byte moving either way (a silent server);
// - the attempt may take at most 3 L of charged time: L for the connection, L for the wait for
//   the answer and L for its reading. While the request goes out, each kilobyte that the server
//   takes excuses one second (at most L kept in hand), so a batch that a slow line or a slow
//   server keeps taking at 1 KB/s or more is not charged, while a server that takes a byte now
//   and then, or trickles or never ends its answer, is cut off.
class TimeOutRule {
public:
    using Clock = std::chrono::steady_clock;

    enum class Verdict { Go, Silent, Overdue };

    // What the transfer shows at one look. Every count only grows.
    struct Look {
        // Any sum of byte counts that grows when a byte moves either way.
        std::int64_t moved = 0;
        // The bytes of ours that the server has taken (acknowledged).
        std::int64_t taken = 0;
        // The request has not all been taken yet.
        bool requestGoingOut = false;
    };

    static constexpr std::int64_t kMinimumTakenBytesPerSecond = 1024;
    static constexpr int kChargedTimeOuts = 3;

    TimeOutRule(std::chrono::milliseconds limit, Clock::time_point start);

    Verdict At(Clock::time_point now, const Look& look);

private:
    Clock::duration limit_;
    Clock::time_point lastLook_;
    Clock::time_point lastMove_;
    Look seen_;
    Clock::duration excused_{};
    Clock::duration charged_{};
};

}  // namespace trevolan
