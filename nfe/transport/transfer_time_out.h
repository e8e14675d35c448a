#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

#include "nfe/transport/time_out_rule.h"

namespace trevolan {

// Runs one transfer of a libcurl handle (web services and mail) under one time-out rule, with L
// the time-out given (60 seconds when none above 0 was given, as libcurl alone would wait for
// ever):
// - the connection, a proxy's tunnel and the TLS handshake (for mail also the greeting and the
//   login) must be done within L;
// - the limits of TimeOutRule hold for the rest, also while libcurl waits inside itself for a
//   mail server's reply (looked at there about once a second). A byte of the request counts as
//   moved when the server has taken it (the connection's acknowledged bytes), not when it is
//   handed to the kernel: a batch fits in the socket buffers long before a slow server reads it.
// A limit that runs out ends the transfer with CURLE_OPERATION_TIMEDOUT and a Portuguese text,
// and gives the connection up.
//
// Takes the handle's error buffer, socket-option and progress callbacks for itself while it
// lives.
class TimedTransfer {
public:
    explicit TimedTransfer(CURL* handle);
    ~TimedTransfer();
    TimedTransfer(const TimedTransfer&) = delete;
    TimedTransfer& operator=(const TimedTransfer&) = delete;

    CURL* Handle() const { return handle_; }
    // L in milliseconds; 0 or less leaves the default.
    void SetTimeOut(int timeOutMs) { timeOutMs_ = timeOutMs; }

    // libcurl's result; CURLE_OPERATION_TIMEDOUT also when a limit of the rule ran out.
    CURLcode Perform();
    // Why the transfer did not complete: the limit that ran out or the lack of memory, else
    // libcurl's text.
    std::string FailureText(CURLcode code) const;
    // For a callback of libcurl that could not get memory: it ends the transfer with libcurl's
    // own error (no exception may cross libcurl's frames), and FailureText then names the cause.
    void NoteOutOfMemory() noexcept { outOfMemory_ = true; }

private:
    static int RecordSocket(void* transfer, curl_socket_t socket, curlsocktype purpose) noexcept;
    static int LookFromLibcurl(void* transfer, curl_off_t, curl_off_t, curl_off_t,
                               curl_off_t) noexcept;
    // The transfer under the time-out rule; Perform adds what the callbacks noted.
    CURLcode PerformWithinLimits();
    // The socket of the handle's connection, CURL_SOCKET_BAD before it is connected.
    curl_socket_t ConnectionSocket() const;
    // Looks at the running transfer; false once a limit ran out, which stopText_ then names.
    bool WithinLimits();

    CURL* handle_;
    int timeOutMs_ = 0;
    int limitMs_ = 0;
    std::optional<TimeOutRule> rule_;
    // Every socket libcurl opened for a connection; happy eyeballs may open more than one.
    std::vector<curl_socket_t> sockets_;
    std::string stopText_;
    bool outOfMemory_ = false;
    char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace trevolan
