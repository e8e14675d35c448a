/*
 * Tests the version 4.0 web service client against a local HTTPS server that answers every call
 * with a marker naming the path it was asked for. SetUp points every service key's address at that
 * server and gives the client a connection routine. Each test drives one public operation, then
 * checks the recorded request or the exception thrown. Checks cover path, SOAP action, envelope
 * order, the ASCII-only body, the order of failures, the client certificate and the access key
 * layout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "nfe/webservices/nfe40_intf.h"
#include "nfe/test_gov.h"
#include "nfe/web_service_helpers.h"

namespace trevolan::testing {
namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// Wraps a service key in a retorno element of the NFe namespace, so a reply that equals
// Marker(key) proves the call reached the path "/key".
std::string Marker(const std::string& key) {
    return "<retorno xmlns=\"" + kNs + "\">" + key + "</retorno>";
}

class NFe40IntfTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        UseTemplates("vm40");
        std::vector<std::string> keys;
        for (const auto& [key, service] : Services40()) keys.push_back(key);
        PointServersAt(server_.Port(), keys);
        client_.SetOnGetValidCertificate(Connection());
        // Echoes the request path without its leading slash, so each operation's return value
        // tells which service address it used.
        server_.SetResponder([](const RecordedRequest& request) {
            return Soap12Answer(request, Marker(request.path.substr(1)));
        });
    }

    LoopbackHttpsServer server_{LoopbackCredentials(SharedWebServicePki().server)};
    TvlxNFE40Intf client_{&data_};
};

TEST_F(NFe40IntfTest, EachOperationCallsItsServiceWithItsEnvelope) {
    struct Case {
        std::string key;
        std::string action;
        std::function<std::string(TvlxNFE40Intf&)> call;
        std::string message;
    };
    // Most actions are the service name followed by the operation name, but the cadastro action
    // has no operation suffix, as its case below shows.
    const std::string wsdl = kNs + "/wsdl/";
    const Case cases[] = {
        {"NfeStatusServico2", wsdl + "NfeStatusServico2/nfeStatusServicoNF2",
         [](TvlxNFE40Intf& c) { return c.StatusDoServico(); },
         "<consStatServ xmlns=\"" + kNs + "\" versao=\"2.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"},
        {"NfeCancelamento2", wsdl + "NfeCancelamento2/nfeCancelamentoNF2",
         [](TvlxNFE40Intf& c) {
             // The plain XML declaration and the trailing CRLF must be gone from the envelope: the
             // expected fragment runs straight from cancNFe into the closing nfeDadosMsg.
             return c.CancelarNF("<?xml version=\"1.0\"?><cancNFe>Anulação</cancNFe>\r\n");
         },
         "<cancNFe>Anula&#231;&#227;o</cancNFe></nfeDadosMsg>"},
        {"NfeConsulta2", wsdl + "NfeConsulta2/nfeConsultaNF2",
         [](TvlxNFE40Intf& c) {
             return c.ConsultarNF("35110000000000000000550010000012341000012345");
         },
         "<chNFe>35110000000000000000550010000012341000012345</chNFe>"},
        {"NfeRetRecepcao2", wsdl + "NfeRetRecepcao2/nfeRetRecepcao2",
         [](TvlxNFE40Intf& c) { return c.ConsultarRecibo("351000000012345"); },
         "<nRec>351000000012345</nRec>"},
        {"NfeRecepcao2", wsdl + "NfeRecepcao2/nfeRecepcaoLote2",
         [](TvlxNFE40Intf& c) {
             // The accented letters must arrive as numeric references, while the existing &quot;
             // entities pass through unchanged.
             return c.EnviarNF("7", "<enviNFe><xProd>Maçã &quot;fuji&quot;</xProd></enviNFe>");
         },
         "<enviNFe><xProd>Ma&#231;&#227; &quot;fuji&quot;</xProd></enviNFe></nfeDadosMsg>"},
        {"NfeInutilizacao2", wsdl + "NfeInutilizacao2/nfeInutilizacaoNF2",
         [](TvlxNFE40Intf& c) {
             return c.InutilizarNF("<inutNFe>\r\n<xJust>Numeração pulada</xJust></inutNFe>");
         },
         "<inutNFe><xJust>Numera&#231;&#227;o pulada</xJust></inutNFe></nfeDadosMsg>"},
        {"CadConsulta2", wsdl + "CadConsultaCadastro2",
         [](TvlxNFE40Intf& c) { return c.ConsultarCadastro("SP", "<CNPJ>12345678000195</CNPJ>"); },
         "<UF>SP</UF><CNPJ>12345678000195</CNPJ></infCons>"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.call(client_), Marker(testCase.key)) << testCase.key;
        // Only the newest recorded request is checked, so each case must send exactly one request
        // before the next case runs.
        const RecordedRequest request = server_.Requests().back();
        EXPECT_EQ(request.path, "/" + testCase.key);
        EXPECT_EQ(request.headers.at("soapaction"), "\"" + testCase.action + "\"");
        // The header block with cUF 35 and versaoDados 2.00 must come before the message itself in
        // the body.
        const std::size_t header =
            request.body.find("<cUF>35</cUF><versaoDados>2.00</versaoDados>");
        const std::size_t message = request.body.find(testCase.message);
        EXPECT_NE(header, std::string::npos) << testCase.key;
        EXPECT_NE(message, std::string::npos) << testCase.key << "\n" << request.body;
        EXPECT_LT(header, message) << testCase.key;
        // Every byte is checked, so any raw UTF-8 accent left in the body fails here; accents must
        // travel as character references instead.
        for (const char c : request.body)
            ASSERT_LT(static_cast<unsigned char>(c), 128u) << testCase.key;
    }
}

TEST_F(NFe40IntfTest, TheServerAddressIsLookedUpBeforeAnyTemplate) {
    // With the template gone, the call fails on the template; once the address is blanked too, it
    // fails on the address, which shows the address is looked up first.
    std::filesystem::remove(TemplatePath("pedido_status.soap"));
    EXPECT_THROW(client_.StatusDoServico(), EvlxTemplateNotFoundException);
    servers_.WriteString(kUF, "NfeStatusServico2", "");
    EXPECT_THROW(client_.StatusDoServico(), EvlxNFeAddressException);
    // Neither failing call may reach the server.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(NFe40IntfTest, TheComponentsConnectionRoutinePresentsItsCertificate) {
    const std::unique_ptr<TestGov> gov = TvlxCustomGov::Create<TestGov>();
    gov->GetNomeCertificado().SetText(SubjectOf(SharedWebServicePki().client));
    // The test CA is no system authority: the chain setting adds it to the bundle.
    gov->SetArquivoCadeiaCertificados(caFile_);
    // The component's own routine configures the transfer, so the server must see the certificate
    // named in NomeCertificado as the client subject.
    client_.SetOnGetValidCertificate([&](CURL* transport, TimedTransfer& request) {
        gov->ConfigurarConexao(transport, request);
    });
    EXPECT_EQ(client_.StatusDoServico(), Marker("NfeStatusServico2"));
    EXPECT_NE(server_.Requests().back().clientSubject.find("EMPRESA TESTE LTDA:12345678000195"),
              std::string::npos);
}

TEST_F(NFe40IntfTest, TheAccessKeyCarriesTheEmissionType) {
    const std::string key = client_.CalculaChaveNFe("2011-09-16", "35", "12345678000195", "55", "1",
                                                    "1234", "12345678", "1");
    // The 44 characters are checked in parts: the first 34 hold state, year and month of the date,
    // CNPJ, model, series and number padded to nine. The next nine hold the emission type 1
    // followed by the eight-digit code. The final check digit is not checked.
    ASSERT_EQ(key.size(), 44u);
    EXPECT_EQ(key.substr(0, 34), "3511091234567800019555001000001234");
    EXPECT_EQ(key.substr(34, 9), "112345678");
}

}  // namespace
}  // namespace trevolan::testing
