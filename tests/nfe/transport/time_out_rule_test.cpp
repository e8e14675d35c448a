/*
 * Drives TimeOutRule with synthetic transfer profiles on a simulated clock instead of real
 * transfers. Watch feeds the rule one Look every 100 ms and reports the first verdict other than
 * Go and when it came. Upload builds a request profile that advances in whole steps. The table
 * states, for each profile, which verdict must come and within which window of seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "nfe/transport/time_out_rule.h"

namespace trevolan::testing {
namespace {

using Verdict = TimeOutRule::Verdict;
using Look = TimeOutRule::Look;

struct Ending {
    Verdict verdict = Verdict::Go;
    double seconds = 0;
};

// Looks every 100 ms at a transfer whose counts at each moment the profile gives, with a time-out
// of one second, for at most a minute; the first verdict other than Go and when it came.
Ending Watch(const std::function<Look(double seconds)>& profile) {
    // A default time point starts the rule; only offsets from it are passed, so no real time
    // passes.
    const TimeOutRule::Clock::time_point start{};
    TimeOutRule rule(std::chrono::seconds(1), start);
    // 600 ticks of 100 ms cover the minute; a profile that stays Go is reported at 60.
    for (int tick = 1; tick <= 600; ++tick) {
        const double seconds = tick / 10.0;
        const Verdict verdict =
            rule.At(start + std::chrono::milliseconds(tick * 100), profile(seconds));
        if (verdict != Verdict::Go) return {verdict, seconds};
    }
    return {Verdict::Go, 60};
}

// A request without end that the server takes at the given rate, in steps of the given size.
std::function<Look(double)> Upload(double bytesPerSecond, std::int64_t step) {
    return [=](double seconds) {
        // Rounds the bytes taken down to whole steps. At 65536 B/s in 16384-byte steps, 0.3 s
        // gives 19660 bytes, reported as 16384.
        const std::int64_t taken =
            static_cast<std::int64_t>(seconds * bytesPerSecond) / step * step;
        return Look{taken, taken, true};
    };
}

// Upload(2048, 1843) advances every 0.9 s, inside the one-second time-out, and must run the full
// minute. Steps of 512 bytes or of one byte every 0.9 s must still end Overdue.
TEST(TimeOutRuleTest, SilenceAndSlowTransfersEndWhereTheyShould) {
    const struct {
        const char* name;
        std::function<Look(double)> profile;
        Verdict verdict;
        double from;
        double to;
    } cases[] = {
        {"nothing moves", [](double) { return Look{}; }, Verdict::Silent, 1, 1},
        {"the batch goes into the buffers at once, then nothing",
         [](double seconds) {
             // All 131072 bytes count as taken from 0.3 s on, and nothing moves afterwards, so
             // Silent comes one second later, at 1.3 s.
             const std::int64_t taken = seconds > 0.2 ? 131072 : 0;
             return Look{taken, taken, true};
         },
         Verdict::Silent, 1.3, 1.3},
        {"the server reads 64 KB/s in 16 KB steps", Upload(65536, 16384), Verdict::Go, 60, 60},
        {"the server reads 2 KB/s, in steps just inside the time-out", Upload(2048, 1843),
         Verdict::Go, 60, 60},
        {"the server reads 512 bytes just inside each time-out", Upload(512 / 0.9, 512),
         Verdict::Overdue, 3, 10},
        {"the server reads a byte just inside each time-out", Upload(1 / 0.9, 1), Verdict::Overdue,
         3, 3.5},
        {"the answer trickles a byte every 200 ms",
         [](double seconds) {
             return Look{static_cast<std::int64_t>(seconds * 5), 0, false};
         },
         Verdict::Overdue, 3, 3},
        {"the request is taken at once, then the answer trickles",
         [](double seconds) {
             return Look{65536 + static_cast<std::int64_t>(seconds * 5), 65536, false};
         },
         Verdict::Overdue, 3, 3},
    };
    for (const auto& testCase : cases) {
        const Ending ending = Watch(testCase.profile);
        EXPECT_EQ(ending.verdict, testCase.verdict) << testCase.name;
        // The 0.01 margins absorb the rounding of tick / 10.0.
        EXPECT_GE(ending.seconds, testCase.from - 0.01) << testCase.name;
        EXPECT_LE(ending.seconds, testCase.to + 0.01) << testCase.name;
    }
}

}  // namespace
}  // namespace trevolan::testing
