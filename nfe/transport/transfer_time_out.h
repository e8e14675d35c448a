#pragma once

#include <curl/curl.h>

namespace trevolan {

// The one time-out rule of every transfer (web services and mail): the connection must be made
// within timeOutMs, and the transfer fails when it stalls (less than a byte a second) for as
// long. A slow but moving upload of a large batch is never cut off. A timeOutMs of 0 or less
// takes 60 seconds for both, as libcurl alone would wait for ever.
void ApplyTransferTimeOut(CURL* request, int timeOutMs);

}  // namespace trevolan
