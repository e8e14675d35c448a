/*
 * From one look to the next, At tracks three things: the time since a byte last moved, a credit of
 * excused time earned by bytes the server took, and the charged time left over after that credit
 * is spent while the request goes out.
 */
#include "nfe/transport/time_out_rule.h"

#include <algorithm>

namespace trevolan {

TimeOutRule::TimeOutRule(std::chrono::milliseconds limit, Clock::time_point start)
    : limit_(limit), lastLook_(start), lastMove_(start) {}

TimeOutRule::Verdict TimeOutRule::At(Clock::time_point now, const Look& look) {
    const Clock::duration tick = now - lastLook_;
    lastLook_ = now;
    // Any change in the moved count restarts the silence clock.
    if (look.moved != seen_.moved) lastMove_ = now;

    // Bytes beyond L's worth earn no more than L; the bound also keeps the product in range.
    const std::int64_t limitSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(limit_).count() + 1;
    const std::int64_t newlyTaken = std::clamp<std::int64_t>(
        look.taken - seen_.taken, 0, kMinimumTakenBytesPerSecond * limitSeconds);
    const auto earned = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(newlyTaken * 1'000'000'000 / kMinimumTakenBytesPerSecond));
    excused_ = std::min(limit_, excused_ + earned);
    seen_ = look;

    // Credit is spent only while the request goes out, and never more than the time since the last
    // look.
    const Clock::duration excusedNow =
        look.requestGoingOut ? std::min(tick, excused_) : Clock::duration{};
    excused_ -= excusedNow;
    charged_ += tick - excusedNow;

    // Silence is checked before the charged time, so a silent server is reported as Silent even
    // when it is also overdue.
    if (now - lastMove_ >= limit_) return Verdict::Silent;
    if (charged_ >= kChargedTimeOuts * limit_) return Verdict::Overdue;
    return Verdict::Go;
}

}  // namespace trevolan
