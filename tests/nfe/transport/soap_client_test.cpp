/*
 * Exercises TvlxSOAPClient against a scripted loopback HTTPS server that uses the shared test PKI.
 * The fixture points the client at the server, installs the certificate handler from
 * WebServiceTest, and sets the status service's namespace and result tag. Each test scripts the
 * answer through Answer or SetResponder and posts. It then checks either the requests the server
 * recorded or the text and failure messages the client returns. Envelope and StatusAnswer build
 * the SOAP 1.2 answers the tests feed back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "nfe/transport/soap_client.h"
#include "platform/exception.h"
#include "nfe/web_service_helpers.h"

namespace trevolan::testing {
namespace {

constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";
constexpr const char* kEnvelope =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Body>%s</soap12:Body></soap12:Envelope>";

std::string Envelope(const std::string& body) {
    std::string text = kEnvelope;
    // Replaces the first "%s", two characters long, with the body; kEnvelope holds exactly one.
    return text.replace(text.find("%s"), 2, body);
}

// Wraps a retConsStatServ with cStat 107 and the given xMotivo in the result element of
// kNamespace, the tag SetUp tells the client to look for.
std::string StatusAnswer(const std::string& xMotivo = "Servico em Operacao") {
    return Envelope(std::string("<nfeStatusServicoNF2Result xmlns=\"") + kNamespace +
                    "\"><retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                    "versao=\"2.00\"><cStat>107</cStat><xMotivo>" +
                    xMotivo + "</xMotivo></retConsStatServ></nfeStatusServicoNF2Result>");
}

class SoapClientTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        client_.SetURL(Url());
        // The handler from Connection() runs on each transfer; the recorded client subject in the
        // first test depends on it.
        client_.SetOnGetCertificate(Connection());
        client_.SetTargetNamespace(kNamespace);
        client_.SetResultTag("nfeStatusServicoNF2Result");
    }

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(server_.Port()) + "/ws"; }

    void Answer(ScriptedAnswer answer) {
        // Every request from then on gets this same answer, until the responder is replaced.
        server_.SetResponder([answer](const RecordedRequest&) { return answer; });
    }

    // The message of the failure the call raises, "" when it raises nothing.
    template <typename Call>
    static std::string FailureOf(Call call) {
        try {
            call();
        } catch (const Exception& failure) {
            return failure.Message();
        }
        return "";
    }

    LoopbackHttpsServer server_{LoopbackCredentials(SharedWebServicePki().server)};
    TvlxSOAPClient client_;
};

TEST_F(SoapClientTest, TheRequestGoesOutAsGivenWithTheClientCertificate) {
    Answer({200, "OK", "application/soap+xml", StatusAnswer()});
    client_.SetSoapAction(std::string(kNamespace) + "/nfeStatusServicoNF2");
    // The 40000 trailing spaces make the body large, the size at which libcurl may add an Expect
    // header. The test requires no such header and the body to arrive byte for byte.
    const std::string body = Envelope("<nfeDadosMsg>x</nfeDadosMsg>") + std::string(40000, ' ');
    client_.Post(body);

    const std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/ws");
    EXPECT_EQ(request.body, body);
    // Content-Length must equal the padded body's size: the envelope plus 40000.
    EXPECT_EQ(request.headers.at("content-length"), std::to_string(body.size()));
    EXPECT_EQ(request.headers.at("content-type"), "application/soap+xml; charset=\"utf-8\"");
    EXPECT_EQ(request.headers.at("soapaction"),
              "\"" + std::string(kNamespace) + "/nfeStatusServicoNF2\"");
    EXPECT_EQ(request.headers.at("user-agent"), TvlxSOAPClient::kAgent);
    EXPECT_EQ(request.headers.count("expect"), 0u);
    // The server recorded the subject of the certificate the client presented during the
    // handshake.
    EXPECT_NE(request.clientSubject.find("EMPRESA TESTE LTDA:12345678000195"), std::string::npos);
}

TEST_F(SoapClientTest, TheActionHeaderFollowsTheInvokeOptions) {
    struct Case {
        TSOAPInvokeOptions options;
        std::string action;
        bool sent;
        std::string value;
    };
    // An empty action is sent as two quote marks, or as an empty value with
    // soNoValueForEmptySOAPAction. soNoSOAPActionHeader drops the header even when an action is
    // set. soIgnoreInvalidCerts leaves the header as it would be without options.
    const Case cases[] = {
        {soIgnoreInvalidCerts, "", true, "\"\""},
        {soNoValueForEmptySOAPAction, "", true, ""},
        {0, "urn:acao", true, "\"urn:acao\""},
        {soNoSOAPActionHeader, "urn:acao", false, ""},
    };
    Answer({200, "OK", "application/soap+xml", StatusAnswer()});
    // Options and action are replaced on each pass, and only the newest recorded request is
    // checked.
    for (const Case& testCase : cases) {
        client_.SetInvokeOptions(testCase.options);
        client_.SetSoapAction(testCase.action);
        client_.Post("<a/>");
        const RecordedRequest request = server_.Requests().back();
        ASSERT_EQ(request.headers.count("soapaction"), testCase.sent ? 1u : 0u) << testCase.action;
        if (testCase.sent) {
            EXPECT_EQ(request.headers.at("soapaction"), testCase.value);
        }
    }
}

TEST_F(SoapClientTest, ResultsAreTakenFromTheAnswer) {
    const std::string result =
        "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
        "<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo></retConsStatServ>";
    Answer({200, "OK", "application/soap+xml; charset=utf-8",
            StatusAnswer("Serviço em Operação")});
    // Post returns the content of the result element, the retConsStatServ with its accented text
    // intact, while GetLastResponse keeps the whole envelope.
    EXPECT_EQ(client_.Post("<a/>"), result);
    EXPECT_EQ(client_.GetLastResponse(), StatusAnswer("Serviço em Operação"));

    struct Case {
        const char* name;
        std::string answer;
        std::string expected;
    };
    const std::string soap11Fault =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Falha no servidor"
        "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    const std::string soap12Fault = Envelope(
        "<soap12:Fault><soap12:Code><soap12:Value>soap12:Receiver</soap12:Value></soap12:Code>"
        "</soap12:Fault>");
    const std::string emptyResult =
        Envelope(std::string("<nfeStatusServicoNF2Result xmlns=\"") + kNamespace + "\"/>");
    const std::string inherited = std::string("<e:Envelope xmlns:e=\"urn:e\" ") +
                                  "xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><e:Body>" +
                                  "<r:nfeStatusServicoNF2Result xmlns:r=\"" + kNamespace +
                                  "\"><nfe:retConsStatServ><nfe:cStat>107</nfe:cStat>" +
                                  "</nfe:retConsStatServ></r:nfeStatusServicoNF2Result>" +
                                  "</e:Body></e:Envelope>";
    // A child whose prefix was declared higher up comes back carrying that declaration. A result
    // element with no child gives the whole answer. A SOAP 1.1 fault gives its faultstring
    // element, and a SOAP 1.2 fault, which has none, gives the whole answer.
    const Case cases[] = {
        {"inherited namespace", inherited,
         "<nfe:retConsStatServ xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\">"
         "<nfe:cStat>107</nfe:cStat></nfe:retConsStatServ>"},
        {"empty result", emptyResult, emptyResult},
        {"soap 1.1 fault", soap11Fault, "<faultstring>Falha no servidor</faultstring>"},
        {"soap 1.2 fault", soap12Fault, soap12Fault},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(client_.ExtractResult(testCase.answer), testCase.expected) << testCase.name;

    // With BOM removal on, the three UTF-8 byte-order-mark bytes ahead of the XML are dropped, so
    // the result matches the first case.
    client_.SetRemoveBOM(true);
    EXPECT_EQ(client_.ExtractResult("\xEF\xBB\xBF" + inherited), cases[0].expected);
    try {
        // Text that is not XML raises EvlxException with the text in its message.
        client_.ExtractResult("nada");
        ADD_FAILURE() << "not XML";
    } catch (const EvlxException& failure) {
        EXPECT_EQ(failure.Message(), "Não foi possível carregar o XML: nada");
    }
}

TEST_F(SoapClientTest, AFaultWithStatus500IsReadAsAnAnswer) {
    Answer({500, "Internal Server Error", "application/soap+xml",
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<soap:Fault><faultstring>Rejeitado</faultstring></soap:Fault></soap:Body>"
            "</soap:Envelope>"});
    // The 500 status does not raise: the fault body is parsed like any answer and its faultstring
    // is returned.
    EXPECT_EQ(client_.Post("<a/>"), "<faultstring>Rejeitado</faultstring>");
}

TEST_F(SoapClientTest, RefusedAnswersRaiseTheirMessages) {
    Answer({404, "Not Found", "application/soap+xml", ""});
    // An HTTP error status becomes reason, code in parentheses and quoted URL.
    EXPECT_EQ(FailureOf([&] { client_.Post("<a/>"); }), "Not Found (404) - '" + Url() + "'");
    Answer({200, "OK", "TEXT/HTML", "<html/>"});
    EXPECT_EQ(FailureOf([&] { client_.Post("<a/>"); }), "SInvalidContentType");
    Answer({200, "OK", "text/html; charset=utf-8", "<html><p>erro</html>"});
    EXPECT_EQ(FailureOf([&] { client_.Post("<a/>"); }),
              "Não foi possível carregar o XML: <html><p>erro</html>");
    // An ftp URL is refused, and the URL set earlier stays in place.
    EXPECT_EQ(FailureOf([&] { client_.SetURL("ftp://127.0.0.1/ws"); }), "SInvalidURL");
    EXPECT_EQ(client_.GetURL(), Url());
}

TEST_F(SoapClientTest, ServerCertificatesOfAnUnknownAuthorityAreRefused) {
    // foreignServer's certificate comes from an authority the client does not trust.
    LoopbackHttpsServer stranger(LoopbackCredentials(SharedWebServicePki().foreignServer));
    const std::string url = "https://127.0.0.1:" + std::to_string(stranger.Port()) + "/ws";
    client_.SetURL(url);
    client_.SetSoapAction("urn:acao");
    const std::string failure = FailureOf([&] { client_.Post("<a/>"); });
    // The failure names the URL and SOAPAction. No request reached the server, because the
    // handshake failed first.
    EXPECT_NE(failure.find(" - URL:" + url + " - SOAPAction:urn:acao"), std::string::npos)
        << failure;
    EXPECT_TRUE(stranger.Requests().empty());
}

TEST_F(SoapClientTest, TheServerRefusesClientsWithoutAnAcceptedCertificate) {
    // Runs once with the server limited to TLS 1.2 and once without. In both, the client trusts
    // the server but presents no certificate, and the call must fail before any request is
    // recorded.
    for (const bool tls12Only : {true, false}) {
        LoopbackHttpsServer server(LoopbackCredentials(SharedWebServicePki().server, tls12Only));
        client_.SetURL("https://127.0.0.1:" + std::to_string(server.Port()) + "/ws");
        client_.SetOnGetCertificate([this](CURL*, TimedTransfer& transfer) {
            AddTrustedCaFile(transfer.Handle(), caFile_);
        });
        EXPECT_NE(FailureOf([&] { client_.Post("<a/>"); }), "") << tls12Only;
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST_F(SoapClientTest, ARetryFollowsAnyFailureOnce) {
    // Atomic because the responder runs on the server thread while the test reads the count.
    std::atomic<int> calls = 0;
    server_.SetResponder([&calls](const RecordedRequest&) {
        ScriptedAnswer answer{200, "OK", "application/soap+xml", StatusAnswer()};
        // Only the first answer is dropped, so a retrying Post succeeds on its second request and
        // calls ends at 2.
        answer.drop = calls++ == 0;
        return answer;
    });
    EXPECT_NE(client_.Post("<a/>", true).find("<cStat>107</cStat>"), std::string::npos);
    EXPECT_EQ(calls, 2);

    // A 503 also counts as a failure. With retry, the call makes two more requests (4 in all) and
    // still raises the 503 message; without retry it makes one more (5).
    Answer({503, "Service Unavailable", "text/plain", ""});
    EXPECT_EQ(FailureOf([&] { client_.Post("<a/>", true); }),
              "Service Unavailable (503) - '" + Url() + "'");
    EXPECT_EQ(server_.Requests().size(), 4u);
    EXPECT_NE(FailureOf([&] { client_.Post("<a/>", false); }), "");
    EXPECT_EQ(server_.Requests().size(), 5u);
}

TEST_F(SoapClientTest, AServiceThatStopsAnsweringTimesOut) {
    ScriptedAnswer late{200, "OK", "application/soap+xml", StatusAnswer()};
    // The answer waits 10 seconds while the handler's limit is 300, so the call must fail long
    // before the answer comes; the message names the URL.
    late.delayMs = 10000;
    Answer(late);
    client_.SetOnGetCertificate(Connection(300));
    const std::string failure = FailureOf([&] { client_.Post("<a/>"); });
    EXPECT_NE(failure.find(" - URL:" + Url()), std::string::npos) << failure;
}

}  // namespace
}  // namespace trevolan::testing
