#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace trevolan {

struct HttpsRequest;

// The component's connection routine: it receives the options of the request about to be sent
// (time-outs, proxy, trust anchors) and the request handle, on which it presents the client
// certificate.
using TOnGetValidCertificate = std::function<void(HttpsRequest* HTTPReqResp, CURL* Data)>;

// One POST over HTTPS, shared by both web-service roads.
//
// The server is always verified (peer and host name, TLS 1.2 at least) against the system's CA
// bundle together with CaFile when one is named, since the authorities' chains are not in the
// system bundle. Proxy credentials are sent only when both the user and the password are set;
// without a proxy, libcurl's proxy environment variables apply.
struct HttpsRequest {
    // Applied when a request leaves both time-outs at 0, so that no call hangs for ever.
    static constexpr long kDefaultConnectTimeoutMs = 60000;
    static constexpr long kDefaultIdleTimeoutMs = 120000;

    std::string Url;
    // Complete header lines ("SOAPAction: \"...\"").
    std::vector<std::string> Headers;
    std::string Body;
    std::string UserAgent;
    long ConnectTimeoutMs = 0;
    // The longest wait without a byte moving in either direction.
    long IdleTimeoutMs = 0;
    std::string Proxy;
    std::string ProxyUserName;
    std::string ProxyPassword;
    std::string CaFile;
    // Runs on the fresh handle before anything else is set; it may change these options.
    TOnGetValidCertificate OnPrepare;
};

struct HttpsAnswer {
    long Status = 0;
    std::string Reason;
    std::string ContentType;
    // The body's bytes, unchanged.
    std::string Body;
};

// A transfer that did not complete (connection, TLS, time-out); the message is libcurl's text.
class HttpsTransferError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "HttpsTransferError"; }
};

// Sends the request on a handle of its own and returns whatever status the server answered.
// Raises HttpsTransferError when no answer arrives, EvlxDependencyException when libcurl is not
// an OpenSSL build, and EvlxFileNotFoundException when CaFile cannot be read.
HttpsAnswer PostHttps(const HttpsRequest& request);

}  // namespace trevolan
