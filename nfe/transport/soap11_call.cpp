/*
 * Wraps the header and the message in a SOAP 1.1 envelope around the operation element and posts
 * it through PostHttps with a UTF-8 XML content type and a SOAPAction of namespace, slash and
 * operation. It then reads the answer as XML. A fault's faultstring wins over any status. A Result
 * element is returned only with a status below 300. Any other answer raises the base Exception
 * with the status, or with a quoted excerpt of the text.
 */
#include "nfe/transport/soap11_call.h"

#include "foundation/xml/xpath.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {

namespace {

constexpr const char* kSoap11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";

// The parameters are strings, so every "&" is escaped, references included: the service must
// read back exactly the text that was sent.
std::string EscapeParameter(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            // Example: the input "&amp;" goes out as "&amp;amp;", so the service reads "&amp;"
            // back and not "&".
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// Only Header and Message pass through EscapeParameter; Operation and Namespace are inserted as
// they are.
std::string Envelope(const Soap11Call& call) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
           "<soap:Envelope xmlns:soap=\"" + kSoap11Envelope + "\"><soap:Body><" + call.Operation +
           " xmlns=\"" + call.Namespace + "\"><nfeCabecMsg>" + EscapeParameter(call.Header) +
           "</nfeCabecMsg><nfeDadosMsg>" + EscapeParameter(call.Message) + "</nfeDadosMsg></" +
           call.Operation + "></soap:Body></soap:Envelope>";
}

}  // namespace

std::string CallSoap11(const Soap11Call& call) {
    HttpsRequest request;
    request.Url = call.Url;
    request.Body = Envelope(call);
    request.UserAgent = Soap11Call::kUserAgent;
    request.Headers = {"Content-Type: text/xml; charset=utf-8",
                       "SOAPAction: \"" + call.Namespace + "/" + call.Operation + "\""};
    request.OnPrepare = call.OnPrepare;
    // On this road the connection routine gets the handle again as its transport.
    request.WithTransport = true;
    HttpsAnswer answer;
    try {
        answer = PostHttps(request);
    } catch (const HttpsTransferError& error) {
        // Only the message is kept, so callers deal with the base Exception alone.
        throw Exception(error.Message());
    }

    TvlxXPath document;
    document.SetWhiteSpace(WhiteSpace::Preserve);
    const std::string text = DecodeTextBytes(answer.Body);
    if (document.LoadXml(text)) {
        document.AddNameSpace(std::string("xmlns:soap=\"") + kSoap11Envelope + "\" xmlns:tns=\"" +
                              call.Namespace + "\"");
        // The fault is looked for first, so a fault that arrives with status 500 reports its
        // faultstring and not the status.
        if (document.SelectSingleNode(".//soap:Fault/faultstring"))
            throw Exception(document.GetSelectedNode().Text());
        // Example: the operation "nfeStatusServicoNF" is answered by tns:nfeStatusServicoNFResult.
        if (answer.Status < 300 && document.SelectSingleNode(".//tns:" + call.Operation + "Result"))
            return document.GetSelectedNode().Text();
    }
    if (answer.Status >= 300)
        throw Exception(Format("%s (%d)", {answer.Reason, answer.Status}));
    throw Exception("Resposta sem o elemento " + call.Operation + "Result: " + QuotedExcerpt(text));
}

}  // namespace trevolan
