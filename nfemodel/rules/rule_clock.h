#pragma once

#include <chrono>
#include <functional>

namespace trevolan {

// A wall-clock moment as the user's calendar shows it: the local date and the time elapsed since
// its midnight. Day spans are taken on this civil calendar, so a day with a daylight-saving
// change still counts as one whole day.
struct LocalDateTime {
    std::chrono::year_month_day date;
    std::chrono::milliseconds timeOfDay{0};
};

// Where the rules read "now"; tests pin it.
using RuleClock = std::function<LocalDateTime()>;

// The current local date and time of the process.
LocalDateTime LocalNow();

// Whole days from `from` to `to`, counted on the civil calendar, with the time of day as the
// fraction: (to.date - from) + fraction of to.timeOfDay.
double DaysSince(std::chrono::year_month_day from, const LocalDateTime& to);

}  // namespace trevolan
