#pragma once

#include <curl/curl.h>

#include <string>

namespace trevolan {

// The one time-out rule of every transfer (web services and mail), with L the time-out given
// (60 seconds when it is 0 or less, as libcurl alone would wait for ever):
// - the connection, a proxy's tunnel and the TLS handshake must be done within L;
// - no L may pass without a byte moving either way (a silent server);
// - the attempt may take at most 3 L besides the time its own bytes are moving out: L for the
//   connection, L for the wait for the answer and L for its reading. A server that trickles or
//   never ends its answer is so cut off, while a slow but moving upload of a large batch is not.
// The first limit is libcurl's and holds on any handle; the others hold for a transfer that a
// TimedTransfer runs, which the handle then names.
void ApplyTransferTimeOut(CURL* request, int timeOutMs);

// Runs one transfer of a handle under the rule above. Made before the handle goes to the routine
// that applies the time-out, so that time-out reaches it; until then the default applies. Takes
// the handle's private pointer and error buffer for itself.
class TimedTransfer {
public:
    explicit TimedTransfer(CURL* handle);
    ~TimedTransfer();
    TimedTransfer(const TimedTransfer&) = delete;
    TimedTransfer& operator=(const TimedTransfer&) = delete;

    // libcurl's result; CURLE_OPERATION_TIMEDOUT also when a limit of the rule ran out.
    CURLcode Perform();
    // Why the transfer did not complete: the limit that ran out, else libcurl's text.
    std::string FailureText(CURLcode code) const;

private:
    friend void ApplyTransferTimeOut(CURL* request, int timeOutMs);

    CURL* handle_;
    long limitMs_ = 0;
    std::string stopText_;
    char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace trevolan
