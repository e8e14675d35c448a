#include "nfe/transport/transfer_time_out.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <new>

#include "nfe/transport/curl_handles.h"
#include "nfe/transport/time_out_rule.h"

namespace trevolan {

namespace {

constexpr int kDefaultTimeOutMs = 60000;
// How often a waiting transfer looks at its limits.
constexpr int kWakeMs = 100;

// The local port a socket is bound to, 0 when it is none (closed, or no IP socket).
long LocalPortOf(curl_socket_t socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

// What the kernel shows of the connection: the bytes of ours the server has acknowledged, the
// bytes it sent (TLS and a mail server's replies included, which libcurl does not count), and
// whether bytes of ours still wait, unsent or unacknowledged.
struct Wire {
    std::int64_t taken = 0;
    std::int64_t received = 0;
    bool queued = false;
};

Wire WireOf(curl_socket_t socket) {
    Wire wire;
    if (socket == CURL_SOCKET_BAD) return wire;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
        wire.taken = static_cast<std::int64_t>(info.tcpi_bytes_acked);
        wire.received = static_cast<std::int64_t>(info.tcpi_bytes_received);
    }
    int waiting = 0;
    wire.queued = ::ioctl(socket, SIOCOUTQ, &waiting) == 0 && waiting > 0;
    return wire;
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

std::string SilenceText(int limitMs) {
    return "Nenhum dado foi trocado com o servidor em " + std::to_string(limitMs) + " ms.";
}

}  // namespace

TimedTransfer::TimedTransfer(CURL* handle) : handle_(handle) {
    Curl().easySetopt(handle_, CURLOPT_ERRORBUFFER, errorText_);
    Curl().easySetopt(handle_, CURLOPT_SOCKOPTFUNCTION, &TimedTransfer::RecordSocket);
    Curl().easySetopt(handle_, CURLOPT_SOCKOPTDATA, this);
    Curl().easySetopt(handle_, CURLOPT_XFERINFOFUNCTION, &TimedTransfer::LookFromLibcurl);
    Curl().easySetopt(handle_, CURLOPT_XFERINFODATA, this);
    Curl().easySetopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

TimedTransfer::~TimedTransfer() {
    Curl().easySetopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    Curl().easySetopt(handle_, CURLOPT_SOCKOPTFUNCTION, nullptr);
    Curl().easySetopt(handle_, CURLOPT_SOCKOPTDATA, nullptr);
    Curl().easySetopt(handle_, CURLOPT_NOPROGRESS, 1L);
    Curl().easySetopt(handle_, CURLOPT_XFERINFOFUNCTION, nullptr);
    Curl().easySetopt(handle_, CURLOPT_XFERINFODATA, nullptr);
}

int TimedTransfer::RecordSocket(void* transfer, curl_socket_t socket,
                                curlsocktype purpose) noexcept {
    auto* self = static_cast<TimedTransfer*>(transfer);
    std::vector<curl_socket_t>& sockets = self->sockets_;
    try {
        if (purpose == CURLSOCKTYPE_IPCXN &&
            std::find(sockets.begin(), sockets.end(), socket) == sockets.end())
            sockets.push_back(socket);
    } catch (const std::bad_alloc&) {
        self->NoteOutOfMemory();
        return CURL_SOCKOPT_ERROR;
    }
    return CURL_SOCKOPT_OK;
}

// libcurl calls it while it works, also inside its own waits for a mail server's reply, where
// the loop of Perform does not run; a value other than 0 makes libcurl abort.
int TimedTransfer::LookFromLibcurl(void* transfer, curl_off_t, curl_off_t, curl_off_t,
                                   curl_off_t) noexcept {
    auto* self = static_cast<TimedTransfer*>(transfer);
    try {
        return self->WithinLimits() ? 0 : 1;
    } catch (const std::bad_alloc&) {
        self->NoteOutOfMemory();
        return 1;
    }
}

curl_socket_t TimedTransfer::ConnectionSocket() const {
    // libcurl names the connection's socket only once the transfer is done; its local port tells
    // it from the other sockets opened on the way.
    long localPort = 0;
    if (Curl().easyGetinfo(handle_, CURLINFO_LOCAL_PORT, &localPort) != CURLE_OK || localPort == 0)
        return CURL_SOCKET_BAD;
    for (const curl_socket_t socket : sockets_)
        if (LocalPortOf(socket) == localPort) return socket;
    return CURL_SOCKET_BAD;
}

bool TimedTransfer::WithinLimits() {
    if (!stopText_.empty()) return false;
    if (!rule_) return true;
    curl_off_t sent = 0;
    curl_off_t received = 0;
    long headerBytes = 0;
    curl_off_t requestBytes = -1;
    Curl().easyGetinfo(handle_, CURLINFO_SIZE_UPLOAD_T, &sent);
    Curl().easyGetinfo(handle_, CURLINFO_SIZE_DOWNLOAD_T, &received);
    Curl().easyGetinfo(handle_, CURLINFO_HEADER_SIZE, &headerBytes);
    Curl().easyGetinfo(handle_, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &requestBytes);
    const curl_socket_t socket = ConnectionSocket();
    const Wire wire = WireOf(socket);
    TimeOutRule::Look look;
    look.moved = sent + received + headerBytes + wire.taken + wire.received;
    look.taken = wire.taken;
    look.requestGoingOut = wire.queued || (requestBytes > 0 && sent < requestBytes);
    switch (rule_->At(TimeOutRule::Clock::now(), look)) {
        case TimeOutRule::Verdict::Go:
            return true;
        case TimeOutRule::Verdict::Silent:
            stopText_ = SilenceText(limitMs_);
            break;
        case TimeOutRule::Verdict::Overdue:
            stopText_ =
                "A resposta do servidor não chegou inteira em " +
                std::to_string(static_cast<long long>(TimeOutRule::kChargedTimeOuts) * limitMs_) +
                " ms.";
            break;
    }
    // libcurl would still say goodbye on the way out (a mail server's QUIT) and wait for the
    // answer; the connection is given up here, so nothing waits on it any more.
    if (socket != CURL_SOCKET_BAD) ::shutdown(socket, SHUT_RDWR);
    return false;
}

CURLcode TimedTransfer::Perform() {
    const CURLcode result = PerformWithinLimits();
    return outOfMemory_ && result != CURLE_OK ? CURLE_OUT_OF_MEMORY : result;
}

CURLcode TimedTransfer::PerformWithinLimits() {
    stopText_.clear();
    outOfMemory_ = false;
    errorText_[0] = '\0';
    limitMs_ = timeOutMs_ > 0 ? timeOutMs_ : kDefaultTimeOutMs;
    Curl().easySetopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limitMs_));
    // The connection ends with the transfer, under its limits: kept for reuse, libcurl would close
    // it with the multi handle, where a mail server's goodbye is awaited for up to two minutes.
    Curl().easySetopt(handle_, CURLOPT_FORBID_REUSE, 1L);

    const CurlMultiPtr multi(Curl().multiInit());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    rule_.emplace(std::chrono::milliseconds(limitMs_), TimeOutRule::Clock::now());
    const Attached attached(multi.get(), handle_);
    if (!attached.Ok()) return CURLE_FAILED_INIT;
    for (;;) {
        int running = 0;
        if (Curl().multiPerform(multi.get(), &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) {
            const CURLcode result = ResultOf(multi.get(), handle_);
            // A limit that ran out while libcurl said goodbye leaves a completed transfer.
            if (result == CURLE_OK) return result;
            if (!stopText_.empty()) return CURLE_OPERATION_TIMEDOUT;
            // libcurl's own limit, on the connection, is the same time-out.
            if (result == CURLE_OPERATION_TIMEDOUT) stopText_ = SilenceText(limitMs_);
            return result;
        }
        if (!WithinLimits()) return CURLE_OPERATION_TIMEDOUT;
        if (Curl().multiPoll(multi.get(), nullptr, 0, kWakeMs, nullptr) != CURLM_OK)
            return CURLE_FAILED_INIT;
    }
}

std::string TimedTransfer::FailureText(CURLcode code) const {
    if (outOfMemory_) return "Não havia memória para a transferência.";
    if (!stopText_.empty()) return stopText_;
    return errorText_[0] != '\0' ? errorText_ : Curl().easyStrerror(code);
}

}  // namespace trevolan
