#include "nfe/transport/https_request.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string_view>

#include "foundation/exceptions/exceptions.h"
#include "nfe/transport/curl_handles.h"
#include "nfe/transport/transfer_time_out.h"
#include "platform/file_io.h"

namespace trevolan {

namespace {

void RequireOpenSsl() {
    static std::once_flag once;
    std::call_once(once, [] { Curl().globalInit(CURL_GLOBAL_DEFAULT); });
    const curl_version_info_data* info = Curl().versionInfo(CURLVERSION_NOW);
    if (info->ssl_version == nullptr || std::strncmp(info->ssl_version, "OpenSSL", 7) != 0)
        throw EvlxDependencyException("A biblioteca libcurl precisa usar o OpenSSL.");
}

// The authorities' answers are a few kilobytes; a server that sends without end must not take
// the machine's memory with it.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024 * 1024;

// What the callbacks below fill, and why they stopped the transfer. They are called by libcurl,
// whose frames no exception may cross: taking less than was given makes libcurl stop with its
// own error, which PostHttps turns into ours once libcurl has returned.
struct Reception {
    HttpsAnswer& answer;
    TimedTransfer& transfer;
    bool tooLarge = false;
};

size_t ReceiveBody(char* data, size_t size, size_t count, void* closure) noexcept {
    auto* reception = static_cast<Reception*>(closure);
    std::string& body = reception->answer.Body;
    if (body.size() + size * count > kMaxAnswerBytes) {
        reception->tooLarge = true;
        return 0;
    }
    try {
        body.append(data, size * count);
    } catch (const std::bad_alloc&) {
        reception->transfer.NoteOutOfMemory();
        return 0;
    }
    return size * count;
}

// Keeps the reason phrase of the last status line; a proxy's CONNECT answer comes first.
size_t ReceiveHeader(char* data, size_t size, size_t count, void* closure) noexcept {
    auto* reception = static_cast<Reception*>(closure);
    const std::string_view line(data, size * count);
    if (!line.starts_with("HTTP/")) return size * count;
    std::size_t reason = line.find(' ');
    if (reason != std::string_view::npos) reason = line.find(' ', reason + 1);
    std::string_view text = reason == std::string_view::npos ? "" : line.substr(reason + 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    try {
        reception->answer.Reason = text;
    } catch (const std::bad_alloc&) {
        reception->transfer.NoteOutOfMemory();
        return 0;
    }
    return size * count;
}

// Certificate bundles are some hundred kilobytes; the bound keeps a wrong file (a device, a
// FIFO, a huge file) from hanging the request or taking the machine's memory.
constexpr std::size_t kMaxCertificateFileBytes = 4 * 1024 * 1024;

std::string ReadCertificateFile(const std::string& path) {
    try {
        return ReadFileBytes(path, kMaxCertificateFileBytes);
    } catch (const Exception&) {
        throw EvlxException::CreateFmt(
            "Arquivo de certificados inválido: %s (deve ser um arquivo comum de até 4 MB)", {path});
    }
}

std::string PercentEncoded(CURL* request, const std::string& text) {
    char* encoded = Curl().easyEscape(request, text.data(), static_cast<int>(text.size()));
    if (encoded == nullptr) throw HttpsTransferError("Não foi possível preparar o login do proxy.");
    std::string copy = encoded;
    Curl().free(encoded);
    return copy;
}

void VerifyServer(CURL* request) {
    Curl().easySetopt(request, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easySetopt(request, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easySetopt(request, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
}

}  // namespace

HttpsAnswer PostHttps(const HttpsRequest& request) {
    RequireOpenSsl();
    CurlEasyPtr handle(Curl().easyInit());
    if (!handle) throw HttpsTransferError("Não foi possível iniciar a requisição HTTP.");
    CURL* curl = handle.get();

    // An empty "Expect:" and "Accept:" keep libcurl from adding its own.
    CurlSlistPtr headers;
    AppendToList(headers, "Expect:");
    AppendToList(headers, "Accept:");
    for (std::string line : request.Headers) {
        // libcurl removes a header written "Name:"; "Name;" sends it with an empty value.
        if (!line.empty() && line.back() == ':') line.back() = ';';
        AppendToList(headers, line.c_str());
    }

    HttpsAnswer answer;
    TimedTransfer transfer(curl);
    Curl().easySetopt(curl, CURLOPT_URL, request.Url.c_str());
    Curl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easySetopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    Curl().easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easySetopt(curl, CURLOPT_POST, 1L);
    Curl().easySetopt(curl, CURLOPT_POSTFIELDS, request.Body.data());
    Curl().easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.Body.size()));
    Curl().easySetopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (!request.UserAgent.empty())
        Curl().easySetopt(curl, CURLOPT_USERAGENT, request.UserAgent.c_str());
    Reception reception{answer, transfer};
    Curl().easySetopt(curl, CURLOPT_WRITEFUNCTION, ReceiveBody);
    Curl().easySetopt(curl, CURLOPT_WRITEDATA, &reception);
    Curl().easySetopt(curl, CURLOPT_HEADERFUNCTION, ReceiveHeader);
    Curl().easySetopt(curl, CURLOPT_HEADERDATA, &reception);
    if (request.OnPrepare) request.OnPrepare(request.WithTransport ? curl : nullptr, transfer);
    VerifyServer(curl);

    const CURLcode result = transfer.Perform();
    if (reception.tooLarge)
        throw HttpsTransferError("A resposta do servidor passou de 64 MB e foi recusada.");
    if (result != CURLE_OK) throw HttpsTransferError(transfer.FailureText(result));
    Curl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
    char* contentType = nullptr;
    Curl().easyGetinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType != nullptr) answer.ContentType = contentType;
    return answer;
}

void AddTrustedCaFile(CURL* request, const std::string& caFile) {
    std::error_code ignored;
    if (!std::filesystem::exists(caFile, ignored))
        throw EvlxFileNotFoundException::CreateFmt(
            "Arquivo da cadeia de certificados não encontrado: %s", {caFile});
    // The system bundle followed by the file: naming a CA file alone would replace the bundle.
    std::string bundle;
    char* systemBundle = nullptr;
    if (Curl().easyGetinfo(request, CURLINFO_CAINFO, &systemBundle) == CURLE_OK &&
        systemBundle != nullptr && FileExists(systemBundle))
        bundle = ReadCertificateFile(systemBundle) + "\n";
    bundle += ReadCertificateFile(caFile);
    curl_blob blob{bundle.data(), bundle.size(), CURL_BLOB_COPY};
    Curl().easySetopt(request, CURLOPT_CAINFO_BLOB, &blob);
}

void ApplyProxy(CURL* request, const std::string& proxy, const std::string& user,
                const std::string& password) {
    if (proxy.empty()) return;
    Curl().easySetopt(request, CURLOPT_PROXY, proxy.c_str());
    if (user.empty() || password.empty()) return;
    Curl().easySetopt(request, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
    // libcurl percent-decodes the login of this option (before 8.7.1 also that of the separate
    // user and password options); encoding each part makes the decoding give back the bytes
    // configured, colons and percent signs included.
    const std::string login =
        PercentEncoded(request, user) + ":" + PercentEncoded(request, password);
    Curl().easySetopt(request, CURLOPT_PROXYUSERPWD, login.c_str());
}

}  // namespace trevolan
