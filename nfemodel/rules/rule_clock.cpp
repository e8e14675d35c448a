/*
 * Reads the system clock as a local calendar date plus milliseconds since local midnight, and
 * counts days from a date to such a moment on that calendar, so rules that measure age see the
 * user's own day.
 */
#include "nfemodel/rules/rule_clock.h"

#include <ctime>

namespace trevolan {

LocalDateTime LocalNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t epochSeconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&epochSeconds, &local);
    // tm keeps only whole seconds, so the milliseconds come from the gap between now and its
    // truncated time_t.
    const auto subsecond =
        duration_cast<milliseconds>(now - system_clock::from_time_t(epochSeconds));
    LocalDateTime result;
    result.date =
        year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                       day{static_cast<unsigned>(local.tm_mday)}};
    result.timeOfDay =
        hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec} + subsecond;
    return result;
}

double DaysSince(std::chrono::year_month_day from, const LocalDateTime& to) {
    using namespace std::chrono;
    const auto wholeDays = (sys_days{to.date} - sys_days{from}).count();
    const double fraction = duration<double, days::period>(to.timeOfDay).count();
    return static_cast<double>(wholeDays) + fraction;
}

}  // namespace trevolan
