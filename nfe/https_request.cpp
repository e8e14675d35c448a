/*
 * Sends one HTTPS POST through libcurl and returns the status, reason phrase, content type and
 * body of the answer. PostHttps copies the request, lets OnPrepare adjust the copy and the handle,
 * then applies headers, TLS, proxy and time-out options. The callbacks below fill a Transfer that
 * lives on PostHttps's stack for the duration of curl_easy_perform. An idle time-out is reported
 * ahead of any other transfer error.
 */
#include "nfe/https_request.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/exceptions.h"
#include "platform/file_io.h"

namespace trevolan {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// The client certificate is installed into the SSL context by the component's callback, which
// needs OpenSSL types; another TLS back end would silently ignore it.
void RequireOpenSsl() {
    static std::once_flag once;
    // Global initialization runs once per process, whichever thread first posts; the TLS back-end
    // check still runs on every call.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info->ssl_version == nullptr || std::strncmp(info->ssl_version, "OpenSSL", 7) != 0)
        throw EvlxDependencyException("A biblioteca libcurl precisa usar o OpenSSL.");
}

// State shared by the three callbacks of one transfer; lastMoved starts at -1 so the first
// progress call, with both counters at 0, counts as movement and restarts the idle clock.
struct Transfer {
    HttpsAnswer answer;
    long idleTimeoutMs = 0;
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    bool idleExpired = false;
};

size_t ReceiveBody(char* data, size_t size, size_t count, void* transfer) {
    static_cast<Transfer*>(transfer)->answer.Body.append(data, size * count);
    // Returning the full byte count tells libcurl the data was taken; any other value would abort
    // the transfer.
    return size * count;
}

// Keeps the reason phrase of the last status line; a proxy's CONNECT answer comes first.
size_t ReceiveHeader(char* data, size_t size, size_t count, void* transfer) {
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        std::size_t reason = line.find(' ');
        if (reason != std::string::npos) reason = line.find(' ', reason + 1);
        // "HTTP/1.1 200 OK\r\n" gives "OK"; "HTTP/2 200\r\n" has no second space and gives an
        // empty reason.
        std::string text = reason == std::string::npos ? "" : line.substr(reason + 1);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        static_cast<Transfer*>(transfer)->answer.Reason = text;
    }
    return size * count;
}

// libcurl has no inactivity time-out below a second: abort when no byte moved for too long.
int WatchProgress(void* data, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (downloaded + uploaded != transfer->lastMoved) {
        transfer->lastMoved = downloaded + uploaded;
        transfer->lastProgress = now;
        return 0;
    }
    const auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->lastProgress);
    // With idleTimeoutMs 5000, the transfer stops once the summed counters stay unchanged for 5000
    // ms or more; returning 1 makes libcurl end it with an abort error.
    if (idle.count() < transfer->idleTimeoutMs) return 0;
    transfer->idleExpired = true;
    return 1;
}

// The system bundle followed by the extra anchors, so that adding one never drops the others.
std::string TrustAnchors(CURL* handle, const std::string& caFile) {
    if (!FileExists(caFile))
        throw EvlxFileNotFoundException::CreateFmt(
            "Arquivo da cadeia de certificados não encontrado: %s", {caFile});
    std::string bundle;
    char* systemBundle = nullptr;
    // CURLINFO_CAINFO gives the default bundle path libcurl was built with; when that is unset or
    // the file is absent, only caFile is trusted.
    if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemBundle) == CURLE_OK &&
        systemBundle != nullptr && FileExists(systemBundle))
        bundle = ReadFileBytes(systemBundle) + "\n";
    return bundle + ReadFileBytes(caFile);
}

}  // namespace

HttpsAnswer PostHttps(const HttpsRequest& request) {
    RequireOpenSsl();
    // A copy, so that OnPrepare can change options without touching the caller's request.
    HttpsRequest options = request;
    CurlPtr handle(curl_easy_init());
    if (!handle) throw HttpsTransferError("Não foi possível iniciar a requisição HTTP.");
    CURL* curl = handle.get();
    if (options.OnPrepare) options.OnPrepare(&options, curl);

    Transfer transfer;
    // Defaults apply only when neither time-out is set: ConnectTimeoutMs 3000 with IdleTimeoutMs 0
    // gives a 3000 ms connect limit and no idle watch.
    const bool noTimeOuts = options.ConnectTimeoutMs <= 0 && options.IdleTimeoutMs <= 0;
    const long connectTimeout = options.ConnectTimeoutMs > 0 ? options.ConnectTimeoutMs
                                : noTimeOuts ? HttpsRequest::kDefaultConnectTimeoutMs
                                             : 0;
    transfer.idleTimeoutMs = options.IdleTimeoutMs > 0 ? options.IdleTimeoutMs
                             : noTimeOuts              ? HttpsRequest::kDefaultIdleTimeoutMs
                                                       : 0;

    // An empty "Expect:" and "Accept:" keep libcurl from adding its own.
    SlistPtr headers(curl_slist_append(nullptr, "Expect:"));
    curl_slist_append(headers.get(), "Accept:");
    for (std::string line : options.Headers) {
        // libcurl removes a header written "Name:"; "Name;" sends it with an empty value.
        if (!line.empty() && line.back() == ':') line.back() = ';';
        curl_slist_append(headers.get(), line.c_str());
    }

    std::string caBlob;
    if (!options.CaFile.empty()) caBlob = TrustAnchors(curl, options.CaFile);

    // libcurl writes the failure details here during perform, so the buffer must stay alive until
    // then.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, options.Url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // A redirect comes back as its own status and body instead of being followed.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals, which would be unsound when several threads post at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so options.Body must last through perform; the explicit size
    // lets body bytes after a NUL go out too.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.Body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(options.Body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (!options.UserAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options.UserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    if (!caBlob.empty()) {
        // With NOCOPY libcurl reads caBlob in place, so the string must outlive perform, which it
        // does as a local of this function.
        curl_blob blob{caBlob.data(), caBlob.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (!options.Proxy.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, options.Proxy.c_str());
        // Basic proxy credentials are sent only when both name and password are given.
        if (!options.ProxyUserName.empty() && !options.ProxyPassword.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, options.ProxyUserName.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, options.ProxyPassword.c_str());
        }
    }
    if (connectTimeout > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeout);
    if (transfer.idleTimeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReceiveHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    const CURLcode result = curl_easy_perform(curl);
    // Checked before result, because the abort from WatchProgress also makes result fail and would
    // otherwise show only libcurl's abort text.
    if (transfer.idleExpired)
        throw HttpsTransferError("Tempo de espera esgotado: " +
                                 std::to_string(transfer.idleTimeoutMs) + " ms sem resposta");
    if (result != CURLE_OK)
        throw HttpsTransferError(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));

    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.answer.Status);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    // The content-type text belongs to the handle, so it is copied into the answer before the
    // handle is cleaned up on return.
    if (contentType != nullptr) transfer.answer.ContentType = contentType;
    return std::move(transfer.answer);
}

}  // namespace trevolan
