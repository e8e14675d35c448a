/*
 * Tests the request builders and address lookup of the version 4.0 interface without any network.
 * A subclass exposes the protected address lookup, and each test fills the SP templates or the
 * server list and compares the built strings or exception messages. The tests cover template
 * filling order, escaping of plain values against raw fragments, stripping of signed documents,
 * fresh template reads, missing files and addresses. They also check that the shipped server lists
 * hold every state and key with empty values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "nfe/webservices/nfe40_intf.h"
#include "platform/exception.h"
#include "nfe/web_service_helpers.h"

namespace trevolan::testing {
namespace {

constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";

// Makes the protected EnderecoServidor callable from tests and keeps the base constructors.
class RequestBuilders : public TvlxNFE40Intf {
public:
    using TvlxNFE40Intf::EnderecoServidor;
    using TvlxNFE40Intf::TvlxNFE40Intf;
};

class NFeInterfaceTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        UseTemplates("vm40");
    }
    RequestBuilders builders_{&data_};
};

TEST_F(NFeInterfaceTest, BuildersFillTheStateTemplatesInOrder) {
    struct Case {
        const char* name;
        std::function<std::string(RequestBuilders&)> build;
        std::string expected;
    };
    const std::string ns = kNs;
    // The expected strings show the fill order: tpAmb 2 before cUF 35, and the key, receipt or UF
    // after the fixed xServ text. Cancelamento and inutilizacao return their fragment unchanged.
    const Case cases[] = {
        {"status", [](RequestBuilders& b) { return b.GetPedido_Status(); },
         "<consStatServ xmlns=\"" + ns +
             "\" versao=\"2.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>"},
        {"consulta", [](RequestBuilders& b) { return b.GetPedido_ConsultarNF("3511"); },
         "<consSitNFe xmlns=\"" + ns +
             "\" versao=\"2.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>3511</chNFe>"
             "</consSitNFe>"},
        {"recibo", [](RequestBuilders& b) { return b.GetPedido_ConsultaRecibo("351000000012345"); },
         "<consReciNFe xmlns=\"" + ns +
             "\" versao=\"2.00\"><tpAmb>2</tpAmb><nRec>351000000012345</nRec></consReciNFe>"},
        {"cadastro",
         [](RequestBuilders& b) { return b.GetPedido_ConsultaCadastro("SP", "<CNPJ>123</CNPJ>"); },
         "<ConsCad xmlns=\"" + ns +
             "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF><CNPJ>123</CNPJ>"
             "</infCons></ConsCad>"},
        {"cancelamento", [](RequestBuilders& b) { return b.GetPedido_CancelarNF("<cancNFe/>"); },
         "<cancNFe/>"},
        {"inutilizacao", [](RequestBuilders& b) { return b.GetPedido_InutilizarNF("<inutNFe/>"); },
         "<inutNFe/>"},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(testCase.build(builders_), testCase.expected) << testCase.name;
}

TEST_F(NFeInterfaceTest, PlainValuesAreEscapedAndFragmentsGoInAsTheyAre) {
    // A value holding markup is escaped into text, so it cannot close chNFe early.
    EXPECT_NE(builders_.GetPedido_ConsultarNF("1</chNFe><x>&").find("<chNFe>1&lt;/chNFe&gt;&lt;x&gt;&amp;</chNFe>"),
              std::string::npos);
    // Environment values from the component data are escaped too, not only call arguments.
    data_.AmbienteStr = "2<";
    EXPECT_NE(builders_.GetPedido_ConsultaRecibo("9").find("<tpAmb>2&lt;</tpAmb>"),
              std::string::npos);
    // The UF is escaped, while the second argument is an XML fragment and goes in as written.
    EXPECT_NE(builders_.GetPedido_ConsultaCadastro("S&P", "<IE>1</IE>").find("<UF>S&amp;P</UF><IE>1</IE>"),
              std::string::npos);
}

TEST_F(NFeInterfaceTest, SignedDocumentsLoseThePlainDeclarationAndCrLfPairsOnly) {
    struct Case {
        std::string signedXml;
        std::string expected;
    };
    // Only the exact declaration without encoding is removed, and only its first occurrence. Only
    // CR LF pairs are dropped, while a lone LF or CR stays.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\r\n<cancNFe>\r\n<a/>\r\n</cancNFe>\r\n", "<cancNFe><a/></cancNFe>"},
        {"<?xml version=\"1.0\"?><a/><?xml version=\"1.0\"?>", "<a/><?xml version=\"1.0\"?>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
        {"<a>\n<b/>\r</a>", "<a>\n<b/>\r</a>"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(builders_.GetPedido_CancelarNF(testCase.signedXml), testCase.expected);
        EXPECT_EQ(builders_.GetPedido_InutilizarNF(testCase.signedXml), testCase.expected);
    }
    // Template text keeps its own CR LF pairs, so the stripping applies only to signed documents.
    // The two %s take environment 2 and then key 1.
    program_.Write(data_.DiretorioTemplates + "SP/pedido_consultanf.xml", "<a>\r\n%s%s</a>\r\n");
    EXPECT_EQ(builders_.GetPedido_ConsultarNF("1"), "<a>\r\n21</a>\r\n");
}

TEST_F(NFeInterfaceTest, TemplatesAreReadAfreshWithoutAccents) {
    // The template's accents are removed, the two %s take 2 and 35, and %% gives a single percent
    // sign.
    program_.Write(data_.DiretorioTemplates + "SP/pedido_status.xml", "<a>ação %s %s 100%%</a>");
    EXPECT_EQ(builders_.GetPedido_Status(), "<a>acao 2 35 100%</a>");
    // Rewriting the file changes the next result, so no template is cached. Three %s against two
    // values raises EConvertError.
    program_.Write(data_.DiretorioTemplates + "SP/pedido_status.xml", "<b>%s%s%s</b>");
    EXPECT_THROW(builders_.GetPedido_Status(), EConvertError);
}

TEST_F(NFeInterfaceTest, AMissingTemplateNamesItsPath) {
    std::filesystem::remove(TemplatePath("pedido_consultanf.xml"));
    try {
        builders_.GetPedido_ConsultarNF("1");
        ADD_FAILURE() << "no failure";
    } catch (const EvlxTemplateNotFoundException& failure) {
        EXPECT_EQ(failure.Message(),
                  "Arquivo de template não encontrado: " + TemplatePath("pedido_consultanf.xml"));
    }
}

TEST_F(NFeInterfaceTest, ServerAddressesComeFromTheStateSection) {
    // Section and key are found regardless of case, since "sp" and "nfeconsulta2" answer "SP" and
    // "NfeConsulta2".
    servers_.WriteString("sp", "nfeconsulta2", "https://sefaz.example/consulta");
    servers_.WriteString("SP", "NfeStatusServico2", "");
    servers_.WriteString("RJ", "NfeRecepcao2", "https://sefaz.example/rj");
    EXPECT_EQ(builders_.EnderecoServidor("NfeConsulta2"), "https://sefaz.example/consulta");
    // An empty value counts as undefined, and so does a key present only in another state's
    // section or absent from every section.
    for (const char* key : {"NfeStatusServico2", "NfeRecepcao2", "CadConsulta2"}) {
        try {
            builders_.EnderecoServidor(key);
            ADD_FAILURE() << key;
        } catch (const EvlxNFeAddressException& failure) {
            EXPECT_EQ(failure.Message(), std::string("Servidor para ") + key +
                                             " não definido no arquivo: " + servers_.FileName());
        }
    }
    // Changing UF switches sections, so the SP address is no longer found.
    data_.UF = "MG";
    EXPECT_THROW(builders_.EnderecoServidor("NfeConsulta2"), EvlxNFeAddressException);
}

TEST(ShippedServerLists, EveryStateHasEveryKeyAndNoAddress) {
    const char* states[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                            "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                            "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    const char* keys[] = {"NfeStatusServico", "NfeRecepcao", "NfeRetRecepcao", "NfeCancelamento",
                          "NfeInutilizacao", "NfeConsulta", "CadConsulta"};
    // Both shipped lists must have 27 sections, and every state must hold every key and its "2"
    // variant. The default "x" tells an empty value apart from a missing key.
    for (const char* fileName : {"nfeServidoresHom.ini", "nfeServidoresProd.ini"}) {
        const IniFile servers(std::string(TREVOLAN_SOURCE_DIR) + "/data/" + fileName);
        StringList sections;
        servers.ReadSections(sections);
        EXPECT_EQ(sections.Count(), 27u) << fileName;
        for (const char* state : states) {
            for (const char* key : keys) {
                for (const std::string& name : {std::string(key), std::string(key) + "2"}) {
                    EXPECT_TRUE(servers.ValueExists(state, name)) << fileName << state << name;
                    EXPECT_EQ(servers.ReadString(state, name, "x"), "") << fileName << state << name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace trevolan::testing
