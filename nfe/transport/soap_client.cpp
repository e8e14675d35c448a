/*
 * TvlxSOAPClient posts an envelope that the caller has already built. SetURL checks the address.
 * SendRequest puts the SOAPAction and Content-Type headers and the certificate callback on an
 * HttpsRequest, and PostHttps sends it. The status and the content type are screened before the
 * UTF-8 answer is stored in LastResponse. Post returns that answer unchanged when ResultTag is
 * empty, and otherwise passes it through ExtractResult. ExtractResult looks for the result tag in
 * TargetNamespace, then for a SOAP 1.1 fault. The Post that retries repeats the whole send once.
 */
#include "nfe/transport/soap_client.h"

#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xpath.h"
#include "nfe/transport/curl_handles.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {

namespace {

constexpr const char* kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";

bool IsHttpAddress(const std::string& address) {
    // An address that libcurl cannot parse, or whose scheme cannot be read, counts as not HTTP.
    const CurlUrlPtr url(Curl().url());
    if (!url || Curl().urlSet(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    if (Curl().urlGet(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
    const std::string name = scheme;
    Curl().free(scheme);
    return name == "http" || name == "https";
}

// Only ASCII A–Z of the copy are lowered, so other must already be lowercase; for example
// "Text/HTML" equals "text/html".
bool EqualsIgnoringCase(std::string text, std::string_view other) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text == other;
}

// The whole answer stays in LastResponse; the message quotes its start only.
EvlxException NotXml(const std::string& answer) {
    return EvlxException("Não foi possível carregar o XML: " + QuotedExcerpt(answer));
}

}  // namespace

TvlxSOAPClient::TvlxSOAPClient() = default;

std::string TvlxSOAPClient::GetSoapAction() const {
    // Trace: with an empty action and the option clear, the result is two quotes. With the option
    // set, it is an empty string, and BuildActionHeader then sends the header with no value.
    if (FSoapAction.empty() && (FInvokeOptions & soNoValueForEmptySOAPAction) == 0) return "\"\"";
    return FSoapAction;
}

void TvlxSOAPClient::SetURL(const std::string& value) {
    // An empty value is accepted and clears the address. Any other value must parse with the
    // scheme http or https.
    if (!value.empty() && !IsHttpAddress(value)) throw Exception("SInvalidURL");
    FURL = value;
}

std::string TvlxSOAPClient::BuildActionHeader() const {
    const std::string action = GetSoapAction();
    if (action.empty()) return "SOAPAction:";
    // Two quotes are passed on as they are, so they are not quoted a second time.
    if (action == "\"\"") return "SOAPAction: \"\"";
    return "SOAPAction: \"" + action + "\"";
}

std::string TvlxSOAPClient::SendRequest(const std::string& aBody) {
    HttpsRequest request;
    request.Url = FURL;
    request.Body = aBody;
    request.UserAgent = kAgent;
    if ((FInvokeOptions & soNoSOAPActionHeader) == 0) request.Headers.push_back(BuildActionHeader());
    request.Headers.push_back("Content-Type: " + FContentTypeUTF8);
    request.OnPrepare = FOnGetCertificate;

    HttpsAnswer answer;
    try {
        answer = PostHttps(request);
    } catch (const HttpsTransferError& error) {
        throw Exception(
            Format("%s - URL:%s - SOAPAction:%s", {error.Message(), FURL, GetSoapAction()}));
    }
    // Status 500 is let through because a SOAP fault comes with it; ExtractResult then picks out
    // the faultstring.
    if (answer.Status >= 300 && answer.Status != 500)
        throw Exception(Format("%s (%d) - '%s'", {answer.Reason, answer.Status, FURL}));
    if (EqualsIgnoringCase(answer.ContentType, "text/plain") ||
        EqualsIgnoringCase(answer.ContentType, "text/html"))
        throw Exception("SInvalidContentType");
    // Stored only after the checks pass; a rejected answer leaves the previous LastResponse in
    // place.
    FLastResponse = DecodeTextBytes(answer.Body);
    return FLastResponse;
}

std::string TvlxSOAPClient::ExtractResult(const std::string& aResponse) const {
    static const std::string bom = "\xEF\xBB\xBF";
    std::string text = aResponse;
    // The UTF-8 byte order mark is removed only when RemoveBOM is set and the mark begins the
    // text.
    if (FRemoveBOM && text.rfind(bom, 0) == 0) text.erase(0, bom.size());
    TvlxXPath document;
    document.SetWhiteSpace(WhiteSpace::Preserve);
    if (!document.LoadXml(text)) throw NotXml(text);
    try {
        document.AddNameSpace("xmlns:tns=\"" + FTargetNamespace + "\"");
        if (document.SelectSingleNode(".//tns:" + FResultTag + "/*"))
            return document.GetSelectedNode().Xml();
        // The soap prefix is registered only once the result lookup has found nothing.
        document.AddNameSpace(std::string("xmlns:soap=\"") + kSoap11Envelope + "\"");
        if (document.SelectSingleNode(".//soap:Fault/faultstring"))
            return document.GetSelectedNode().Xml();
    } catch (const Exception&) {
        throw NotXml(text);
    }
    // When neither node is found, the whole text comes back, without the mark if it was removed.
    return text;
}

std::string TvlxSOAPClient::Post(const std::string& aXML) {
    const std::string response = SendRequest(aXML);
    return FResultTag.empty() ? response : ExtractResult(response);
}

std::string TvlxSOAPClient::Post(const std::string& aXML, bool aRetry) {
    if (!aRetry) return Post(aXML);
    try {
        return Post(aXML);
    } catch (const Exception&) {
        return Post(aXML);
    }
}

}  // namespace trevolan
