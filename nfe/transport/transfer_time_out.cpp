#include "nfe/transport/transfer_time_out.h"

#include <chrono>

#include "nfe/transport/curl_handles.h"

namespace trevolan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kDefaultTimeOutMs = 60000;
// How often a waiting transfer looks at its limits.
constexpr int kWakeMs = 100;
// Connection, wait for the answer and its reading each get the time-out once.
constexpr long kAttemptTimeOuts = 3;

// What a transfer has moved so far; a change is a sign of life.
struct Moved {
    curl_off_t sent = 0;
    curl_off_t received = 0;
    long headerBytes = 0;

    bool operator==(const Moved&) const = default;
};

Moved MovedBy(CURL* handle) {
    Moved moved;
    Curl().easyGetinfo(handle, CURLINFO_SIZE_UPLOAD_T, &moved.sent);
    Curl().easyGetinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &moved.received);
    Curl().easyGetinfo(handle, CURLINFO_HEADER_SIZE, &moved.headerBytes);
    return moved;
}

long Milliseconds(Clock::duration duration) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Takes the handle out of the multi handle whichever way the transfer ends.
class Attached {
public:
    Attached(CURLM* multi, CURL* handle)
        : multi_(multi), handle_(handle), ok_(Curl().multiAddHandle(multi, handle) == CURLM_OK) {}
    ~Attached() {
        if (ok_) Curl().multiRemoveHandle(multi_, handle_);
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    bool Ok() const { return ok_; }

private:
    CURLM* multi_;
    CURL* handle_;
    bool ok_;
};

CURLcode ResultOf(CURLM* multi, CURL* handle) {
    int left = 0;
    while (const CURLMsg* message = Curl().multiInfoRead(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            return message->data.result;
    return CURLE_FAILED_INIT;
}

}  // namespace

void ApplyTransferTimeOut(CURL* request, int timeOutMs) {
    const long limitMs = timeOutMs > 0 ? timeOutMs : kDefaultTimeOutMs;
    Curl().easySetopt(request, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
    char* transfer = nullptr;
    if (Curl().easyGetinfo(request, CURLINFO_PRIVATE, &transfer) == CURLE_OK && transfer != nullptr)
        reinterpret_cast<TimedTransfer*>(transfer)->limitMs_ = limitMs;
}

TimedTransfer::TimedTransfer(CURL* handle) : handle_(handle) {
    Curl().easySetopt(handle_, CURLOPT_PRIVATE, this);
    Curl().easySetopt(handle_, CURLOPT_ERRORBUFFER, errorText_);
    ApplyTransferTimeOut(handle_, 0);
}

TimedTransfer::~TimedTransfer() {
    Curl().easySetopt(handle_, CURLOPT_PRIVATE, nullptr);
    Curl().easySetopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
}

CURLcode TimedTransfer::Perform() {
    stopText_.clear();
    errorText_[0] = '\0';
    const CurlMultiPtr multi(Curl().multiInit());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    const Attached attached(multi.get(), handle_);
    if (!attached.Ok()) return CURLE_FAILED_INIT;

    Moved moved;
    Clock::time_point lastTick = Clock::now();
    Clock::time_point lastSign = lastTick;
    Clock::time_point lastSent = lastTick;
    Clock::duration charged{};
    for (;;) {
        int running = 0;
        if (Curl().multiPerform(multi.get(), &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) return ResultOf(multi.get(), handle_);

        const Clock::time_point now = Clock::now();
        const Moved current = MovedBy(handle_);
        if (current.sent != moved.sent) lastSent = now;
        if (!(current == moved)) lastSign = now;
        moved = current;
        // Time spent moving the request out is the sender's, not the server's; a request that
        // stopped moving while the answer trickles in is the server's again.
        curl_off_t requestBytes = -1;
        Curl().easyGetinfo(handle_, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &requestBytes);
        const bool sending = (requestBytes < 0 || current.sent < requestBytes) &&
                             Milliseconds(now - lastSent) < limitMs_;
        if (!sending) charged += now - lastTick;
        lastTick = now;
        if (Milliseconds(now - lastSign) >= limitMs_) {
            stopText_ =
                "Nenhum dado foi trocado com o servidor em " + std::to_string(limitMs_) + " ms.";
            return CURLE_OPERATION_TIMEDOUT;
        }
        if (Milliseconds(charged) >= kAttemptTimeOuts * limitMs_) {
            stopText_ = "A resposta do servidor não chegou inteira em " +
                        std::to_string(kAttemptTimeOuts * limitMs_) + " ms.";
            return CURLE_OPERATION_TIMEDOUT;
        }
        if (Curl().multiPoll(multi.get(), nullptr, 0, kWakeMs, nullptr) != CURLM_OK)
            return CURLE_FAILED_INIT;
    }
}

std::string TimedTransfer::FailureText(CURLcode code) const {
    if (!stopText_.empty()) return stopText_;
    return errorText_[0] != '\0' ? errorText_ : Curl().easyStrerror(code);
}

}  // namespace trevolan
