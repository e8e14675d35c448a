#pragma once

#include <string>

#include "nfe/transport/https_request.h"

namespace trevolan {

enum TSOAPInvokeOption : unsigned {
    soNoValueForEmptySOAPAction = 1u << 0,
    // Kept for callers that set it; the server certificate is verified regardless.
    soIgnoreInvalidCerts = 1u << 1,
    soNoSOAPActionHeader = 1u << 2,
    soAutoCheckAccessPointViaUDDI = 1u << 3,
};
using TSOAPInvokeOptions = unsigned;

// Posts one complete SOAP 1.2 envelope to one address and returns the whole answer or the XML
// of the first element inside the result element. Every request has a handle of its own; the
// OnGetCertificate callback prepares it (client certificate, time-outs, proxy, trust anchors).
//
// Failures raise the base Exception: "SInvalidURL" when URL is set to an address that is not
// HTTP or HTTPS; "<reason> (<status>) - '<URL>'" for a status of 300 or more other than 500 (a
// SOAP fault comes with 500 and is read like an answer); "SInvalidContentType" for a text/plain
// or text/html answer; "<transfer error> - URL:<URL> - SOAPAction:<action>" when no answer
// arrives. An answer that is not XML raises EvlxException "Não foi possível carregar o XML: ".
class TvlxSOAPClient {
public:
    static constexpr const char* kAgent = "Korvalis SOAP Connector 1.2";

    TvlxSOAPClient();

    // Two double quotes when no action is set, unless soNoValueForEmptySOAPAction is set.
    std::string GetSoapAction() const;
    void SetSoapAction(const std::string& value) { FSoapAction = value; }
    TSOAPInvokeOptions GetInvokeOptions() const { return FInvokeOptions; }
    void SetInvokeOptions(TSOAPInvokeOptions value) { FInvokeOptions = value; }
    const TOnGetValidCertificate& GetOnGetCertificate() const { return FOnGetCertificate; }
    void SetOnGetCertificate(TOnGetValidCertificate value) { FOnGetCertificate = std::move(value); }
    const std::string& GetURL() const { return FURL; }
    void SetURL(const std::string& value);
    const std::string& GetResultTag() const { return FResultTag; }
    void SetResultTag(const std::string& value) { FResultTag = value; }
    const std::string& GetTargetNamespace() const { return FTargetNamespace; }
    void SetTargetNamespace(const std::string& value) { FTargetNamespace = value; }
    const std::string& GetContentTypeUTF8() const { return FContentTypeUTF8; }
    void SetContentTypeUTF8(const std::string& value) { FContentTypeUTF8 = value; }
    const std::string& GetLastResponse() const { return FLastResponse; }
    void SetLastResponse(const std::string& value) { FLastResponse = value; }
    bool GetRemoveBOM() const { return FRemoveBOM; }
    void SetRemoveBOM(bool value) { FRemoveBOM = value; }

    // The answer when ResultTag is empty, else ExtractResult of it.
    std::string Post(const std::string& aXML);
    // With aRetry, one more attempt after any failure; the second failure propagates. A batch or
    // cancellation whose answer was lost may so arrive twice; the authority answers the
    // duplicate itself.
    std::string Post(const std::string& aXML, bool aRetry);

    // "SOAPAction:", "SOAPAction: \"\"" or "SOAPAction: \"<action>\"".
    std::string BuildActionHeader() const;
    // The first element inside ResultTag (with the namespaces it inherits), else the faultstring
    // element of a SOAP 1.1 fault, else the whole text.
    std::string ExtractResult(const std::string& aResponse) const;

private:
    // The answer as UTF-8 text.
    std::string SendRequest(const std::string& aBody);

    TSOAPInvokeOptions FInvokeOptions = soIgnoreInvalidCerts | soAutoCheckAccessPointViaUDDI;
    std::string FURL;
    std::string FSoapAction;
    TOnGetValidCertificate FOnGetCertificate;
    std::string FResultTag = ".//soap:Body/*/*";
    std::string FTargetNamespace;
    std::string FContentTypeUTF8 = "application/soap+xml; charset=\"utf-8\"";
    std::string FLastResponse;
    bool FRemoveBOM = false;
};

}  // namespace trevolan
