/*
 * Limits how long a curl request may take to connect, and aborts a transfer that stays below one
 * byte per second.
 */
#include "nfe/transfer_time_out.h"

namespace trevolan {

namespace {
constexpr long kDefaultTimeOutMs = 60000;
}

void ApplyTransferTimeOut(CURL* request, int timeOutMs) {
    const long limitMs = timeOutMs > 0 ? timeOutMs : kDefaultTimeOutMs;
    curl_easy_setopt(request, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
    curl_easy_setopt(request, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds up to whole seconds: 1500 ms gives 2 seconds, and the 60000 ms default gives 60.
    curl_easy_setopt(request, CURLOPT_LOW_SPEED_TIME, (limitMs + 999) / 1000);
}

}  // namespace trevolan
