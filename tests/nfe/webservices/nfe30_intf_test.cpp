/*
 * Tests the manual 3.0 client, TvlxNFE30Intf, against a loopback HTTPS server that plays each SOAP
 * 1.1 service. The fixture copies the vm30 templates and points every key of Services at its own
 * path on the server. Each path is answered with the operation's response envelope, whose result
 * string holds Answer(key) escaped. The tests check the request each operation sends, the order
 * and class of failures raised before anything is sent, how faults and HTTP errors are reported,
 * when proxy credentials go out, and the layout of the access key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "foundation/files/text_files.h"
#include "nfe/webservices/nfe30_intf.h"
#include "nfe/transport/soap11_call.h"
#include "nfe/web_service_helpers.h"

namespace trevolan::testing {
namespace {

// Service namespaces are built from this as kNs + "/wsdl/" + service name.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Escapes only &, < and >, so "a<b&c" becomes "a&lt;b&amp;c". Quotes pass unchanged, so the output
// suits element text only.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Server key -> service name and operation.
std::map<std::string, std::pair<std::string, std::string>> Services() {
    // Returned anew on each call. The key is both the servers-file key and the request path, so
    // the responder and the checks look it up from request.path without its leading slash.
    return {
        {"NfeStatusServico", {"NfeStatusServico", "nfeStatusServicoNF"}},
        {"NfeCancelamento", {"NfeCancelamento", "nfeCancelamentoNF"}},
        {"NfeConsulta", {"NfeConsulta", "nfeConsultaNF"}},
        {"NfeRetRecepcao", {"NfeRetRecepcao", "nfeRetRecepcao"}},
        {"NfeRecepcao", {"NfeRecepcao", "nfeRecepcaoLote"}},
        {"NfeInutilizacao", {"NfeInutilizacao", "nfeInutilizacaoNF"}},
        {"CadConsulta", {"CadConsultaCadastro", "consultaCadastro"}},
    };
}

// The text each service answers: XML, as the services return it inside the result string.
std::string Answer(const std::string& key) {
    // Holds an &amp; of its own, so on the wire it is escaped twice. A client that returns this
    // text exactly has undone exactly one level.
    return "<retorno xmlns=\"" + kNs + "\">" + key + " &amp; ok</retorno>";
}

// The result is a string, so text is escaped into <operation>Result inside <operation>Response in
// the service namespace.
ScriptedAnswer Soap11Answer(const std::string& serviceNamespace, const std::string& operation,
                            const std::string& text) {
    return {200, "OK", "text/xml; charset=utf-8",
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                operation + "Response xmlns=\"" + serviceNamespace + "\"><" + operation +
                "Result>" + Escaped(text) + "</" + operation + "Result></" + operation +
                "Response></soap:Body></soap:Envelope>"};
}

class NFe30IntfTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        UseTemplates("vm30");
        // Every service key is pointed at the server, so a test that empties one key affects just
        // that service.
        std::vector<std::string> keys;
        for (const auto& [key, service] : Services()) keys.push_back(key);
        PointServersAt(server_.Port(), keys);
        // With no argument, Connection passes 0 to SetTimeOut.
        client_.SetOnGetValidCertificate(Connection());
        server_.SetResponder([](const RecordedRequest& request) {
            // The lambda captures nothing, so it rebuilds Services on each request. A path not in
            // it gets 404.
            const auto services = Services();
            const auto service = services.find(request.path.substr(1));
            if (service == services.end()) return ScriptedAnswer{404, "Not Found", "", ""};
            return Soap11Answer(kNs + "/wsdl/" + service->second.first, service->second.second,
                                Answer(service->first));
        });
    }

    // Reads the shipped header template, so the expected nfeCabecMsg follows the file rather than
    // a copy in the test.
    std::string Header(const std::string& name) const {
        return LoadTextFromFile(TemplatePath(name));
    }

    // Declared before client_, so the server is built first and destroyed after the client.
    LoopbackHttpsServer server_{LoopbackCredentials(SharedWebServicePki().server)};
    TvlxNFE30Intf client_{&data_};
};

TEST_F(NFe30IntfTest, EachOperationSendsItsHeaderAndMessageAsStrings) {
    struct Case {
        std::string key;
        std::string header;
        std::function<std::string(TvlxNFE30Intf&)> call;
        std::string message;
    };
    // Expected in nfeDadosMsg unchanged, declaration and CRLF included. For the cancellation
    // message, by contrast, the expectation drops the CRLF.
    const std::string inutilizacao = "<?xml version=\"1.0\"?><inutNFe>\r\n<xJust>x</xJust></inutNFe>";
    // Each case gives the servers key, the header template, the call and the exact nfeDadosMsg.
    // The generated messages carry tpAmb 2 from data_.AmbienteStr, the status message carries cUF
    // 35 from data_.LocalCode, and the others carry the call's arguments.
    const Case cases[] = {
        {"NfeStatusServico", "cabec_status.xml", [](TvlxNFE30Intf& c) { return c.StatusDoServico(); },
         "<consStatServ xmlns=\"" + kNs +
             "\" versao=\"1.07\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>"},
        {"NfeCancelamento", "cabec_cancelarnf.xml",
         [](TvlxNFE30Intf& c) { return c.CancelarNF("<cancNFe>\r\n<a>&amp;</a></cancNFe>"); },
         "<cancNFe><a>&amp;</a></cancNFe>"},
        {"NfeConsulta", "cabec_consultanf.xml",
         [](TvlxNFE30Intf& c) { return c.ConsultarNF("3511"); },
         "<consSitNFe xmlns=\"" + kNs +
             "\" versao=\"1.07\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>3511</chNFe>"
             "</consSitNFe>"},
        {"NfeRetRecepcao", "cabec_consultarecibo.xml",
         [](TvlxNFE30Intf& c) { return c.ConsultarRecibo("351000000012345"); },
         "<consReciNFe xmlns=\"" + kNs +
             "\" versao=\"1.10\"><tpAmb>2</tpAmb><nRec>351000000012345</nRec></consReciNFe>"},
        {"NfeRecepcao", "cabec_enviarnota.xml",
         [](TvlxNFE30Intf& c) { return c.EnviarNF("1", "<enviNFe>Maçã</enviNFe>"); },
         "<enviNFe>Maçã</enviNFe>"},
        {"NfeInutilizacao", "cabec_inutilizarnf.xml",
         [&inutilizacao](TvlxNFE30Intf& c) { return c.InutilizarNF(inutilizacao); }, inutilizacao},
        {"CadConsulta", "cabec_consultacadastro.xml",
         [](TvlxNFE30Intf& c) { return c.ConsultarCadastro("SP", "<IE>123</IE>"); },
         "<ConsCad xmlns=\"" + kNs +
             "\" versao=\"1.01\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF><IE>123</IE>"
             "</infCons></ConsCad>"},
    };
    for (const Case& testCase : cases) {
        // The return value must be Answer(key), meaning the result string with one level of
        // escaping undone.
        EXPECT_EQ(testCase.call(client_), Answer(testCase.key)) << testCase.key;
        // Cases run one after another on the same server, so the last recorded request belongs to
        // this case.
        const RecordedRequest request = server_.Requests().back();
        const auto [serviceName, operation] = Services().at(testCase.key);
        const std::string serviceNamespace = kNs + "/wsdl/" + serviceName;
        EXPECT_EQ(request.path, "/" + testCase.key);
        EXPECT_EQ(request.headers.at("soapaction"), "\"" + serviceNamespace + "/" + operation + "\"");
        EXPECT_EQ(request.headers.at("content-type"), "text/xml; charset=utf-8");
        EXPECT_EQ(request.headers.at("user-agent"), Soap11Call::kUserAgent);
        // Both messages travel as escaped strings inside the operation element. find is used
        // instead of equality, so whatever follows the operation element goes unchecked.
        EXPECT_NE(request.body.find("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                                    operation + " xmlns=\"" + serviceNamespace + "\"><nfeCabecMsg>" +
                                    Escaped(Header(testCase.header)) + "</nfeCabecMsg><nfeDadosMsg>" +
                                    Escaped(testCase.message) + "</nfeDadosMsg></" + operation + ">"),
                  std::string::npos)
            << testCase.key << "\n" << request.body;
    }
}

TEST_F(NFe30IntfTest, FailuresComeInTheirOrderAndClass) {
    // With no callback the failure must be an EvlxException with this message. Catching
    // EvlxSoapException first flags it if it arrives as that class.
    client_.SetOnGetValidCertificate(nullptr);
    try {
        client_.StatusDoServico();
        ADD_FAILURE() << "no failure";
    } catch (const EvlxSoapException&) {
        ADD_FAILURE() << "wrapped";
    } catch (const EvlxException& failure) {
        EXPECT_EQ(failure.Message(), "OnGetValidCertificate not assigned");
    }
    // The callback is still unset, yet a missing header template must win as
    // EvlxTemplateNotFoundException.
    std::filesystem::remove(TemplatePath("cabec_status.xml"));
    EXPECT_THROW(client_.StatusDoServico(), EvlxTemplateNotFoundException);

    client_.SetOnGetValidCertificate(Connection());
    // An empty address for one key fails with EvlxNFeAddressException.
    servers_.WriteString(kUF, "NfeConsulta", "");
    EXPECT_THROW(client_.ConsultarNF("1"), EvlxNFeAddressException);

    // Unlike the header template, a missing request template here is expected as
    // EvlxSoapException, with the file's full path in its message.
    std::filesystem::remove(TemplatePath("pedido_consultarecibo.xml"));
    try {
        client_.ConsultarRecibo("1");
        ADD_FAILURE() << "no failure";
    } catch (const EvlxSoapException& failure) {
        EXPECT_EQ(failure.Message(), "Arquivo de template não encontrado: " +
                                         TemplatePath("pedido_consultarecibo.xml"));
    }
    // For the register request, a missing template is expected as EvlxTemplateNotFoundException.
    std::filesystem::remove(TemplatePath("pedido_consultacadastro.xml"));
    EXPECT_THROW(client_.ConsultarCadastro("SP", "<IE>1</IE>"), EvlxTemplateNotFoundException);
    // None of the failures above may reach the server.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(NFe30IntfTest, FaultsAndRefusalsBecomeSoapExceptions) {
    // A SOAP 1.1 fault with status 500 must be reported by its faultstring alone.
    server_.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{500, "Internal Server Error", "text/xml",
                              "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                              "<faultstring>Erro no servico</faultstring></soap:Fault></soap:Body>"
                              "</soap:Envelope>"};
    });
    try {
        client_.StatusDoServico();
        ADD_FAILURE() << "no failure";
    } catch (const EvlxSoapException& failure) {
        EXPECT_EQ(failure.Message(), "Erro no servico");
    }
    // A 404 with an HTML body is reported as the reason phrase followed by the code in
    // parentheses.
    server_.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{404, "Not Found", "text/html", "<html/>"};
    });
    try {
        client_.EnviarNF("1", "<enviNFe/>");
        ADD_FAILURE() << "no failure";
    } catch (const EvlxSoapException& failure) {
        EXPECT_EQ(failure.Message(), "Not Found (404)");
    }
    // The 404 responder is still set, and any Exception is accepted for the register call.
    EXPECT_THROW(client_.ConsultarCadastro("SP", "<IE>1</IE>"), Exception);
}

TEST_F(NFe30IntfTest, AnAnswerThatIsNoXmlIsQuotedShortInTheMessage) {
    // 1 MB of 0x01 bytes after a leading NUL. The message must quote 200 characters, each one a
    // space.
    std::string binary(1024 * 1024, '\x01');
    binary[0] = '\0';
    server_.SetResponder([&binary](const RecordedRequest&) {
        return ScriptedAnswer{200, "OK", "text/xml", binary};
    });
    // The prefix names the missing element, the operation name plus "Result", rather than a
    // failure to load XML.
    const std::string prefix = "Resposta sem o elemento nfeStatusServicoNFResult: ";
    try {
        client_.StatusDoServico();
        ADD_FAILURE() << "no failure";
    } catch (const EvlxSoapException& failure) {
        EXPECT_EQ(failure.Message(), prefix + std::string(200, ' '));
    }
}

TEST_F(NFe30IntfTest, ProxyCredentialsGoOnlyWithUserAndPassword) {
    // The proxy is given the one Authorization value it accepts.
    LoopbackConnectProxy proxy("Basic dXN1YXJpbzpzZW5oYQ==");
    // Builds a callback that applies the usual connection first and then the proxy with the given
    // user and password.
    const auto through = [this, &proxy](std::string user, std::string password) {
        return [this, &proxy, user, password](CURL* transport, TimedTransfer& transfer) {
            Connection()(transport, transfer);
            ApplyProxy(transport, "http://127.0.0.1:" + std::to_string(proxy.Port()), user,
                       password);
        };
    };
    // With an empty password no credentials may go to the proxy, so the tunnel is refused and the
    // call fails.
    client_.SetOnGetValidCertificate(through("usuario", ""));
    EXPECT_THROW(client_.StatusDoServico(), EvlxSoapException);
    client_.SetOnGetValidCertificate(through("usuario", "senha"));
    EXPECT_EQ(client_.StatusDoServico(), Answer("NfeStatusServico"));
    // The proxy saw an empty Authorization on the first attempt and the full one on the second.
    // Only the second reached the server.
    EXPECT_EQ(proxy.Authorizations(),
              (std::vector<std::string>{"", "Basic dXN1YXJpbzpzZW5oYQ=="}));
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(NFe30IntfTest, TheAccessKeyHasNoEmissionType) {
    const std::string key = client_.CalculaChaveNFe("2011-09-16", "35", "12345678000195", "55",
                                                    "1", "1234", "123456789", "9");
    // The 44-character key must hold the nine-digit argument at offsets 34 to 42. It follows the
    // fields before it directly, with no emission-type digit between them.
    ASSERT_EQ(key.size(), 44u);
    EXPECT_EQ(key.substr(34, 9), "123456789");
}

}  // namespace
}  // namespace trevolan::testing
