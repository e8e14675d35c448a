#pragma once

#include <curl/curl.h>

#include <functional>
#include <string>
#include <vector>

#include "nfe/transport/transfer_time_out.h"
#include "platform/exception.h"

namespace trevolan {

// The component's connection routine (the same type the component base declares): called with
// the request just before it is sent, to give its transfer the time-out, set the proxy on its
// handle and present the client certificate. HTTPReqResp is the request's handle again on the
// manual-3.0 road, whose transport keeps its own settings, and null on the manual-4.0 road.
using TOnGetValidCertificate = std::function<void(CURL* HTTPReqResp, TimedTransfer& Data)>;

// One POST over HTTPS, shared by both web-service roads.
//
// The server is always verified (peer and host name, TLS 1.2 at least), also after the
// connection routine ran. Without a routine the transfer takes the default time-outs; without a
// proxy, libcurl's proxy environment variables apply.
struct HttpsRequest {
    std::string Url;
    // Complete header lines ("SOAPAction: \"...\""); "Name:" alone sends an empty value.
    std::vector<std::string> Headers;
    std::string Body;
    std::string UserAgent;
    TOnGetValidCertificate OnPrepare;
    // Hands the handle to OnPrepare as the transport too.
    bool WithTransport = false;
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
// Without a connection routine the transfer keeps the default time-out.
// Raises HttpsTransferError when no answer arrives and EvlxDependencyException when libcurl is
// not an OpenSSL build (the client certificate is installed through OpenSSL).
HttpsAnswer PostHttps(const HttpsRequest& request);

// For connection routines. Trusts the CA certificates of the file besides the system's bundle
// (the authorities' chains are not in it), without taking the SSL context callback that
// presents the client certificate; EvlxFileNotFoundException when the file does not exist,
// EvlxException when it (or the system's bundle) is no regular file of at most 4 MB.
void AddTrustedCaFile(CURL* request, const std::string& caFile);
// The proxy, and its login only when both the user and the password are set; the login reaches
// the proxy byte for byte as given. Nothing without a proxy.
void ApplyProxy(CURL* request, const std::string& proxy, const std::string& user,
                const std::string& password);

}  // namespace trevolan
