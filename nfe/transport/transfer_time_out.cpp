#include "nfe/transport/transfer_time_out.h"

#include "nfe/transport/curl_library.h"

namespace trevolan {

namespace {
constexpr long kDefaultTimeOutMs = 60000;
}

void ApplyTransferTimeOut(CURL* request, int timeOutMs) {
    const long limitMs = timeOutMs > 0 ? timeOutMs : kDefaultTimeOutMs;
    Curl().easySetopt(request, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
    Curl().easySetopt(request, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easySetopt(request, CURLOPT_LOW_SPEED_TIME, (limitMs + 999) / 1000);
}

}  // namespace trevolan
