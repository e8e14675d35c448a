#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/xml_host_handlers.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/webservices/nfe40_intf.h"
#include "nfe/transport/soap_client.h"
#include "platform/text.h"
#include "nfe/test_gov.h"
#include "nfe/web_service_helpers.h"

namespace trevolan::testing {
namespace {

const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";

std::string StatusEnvelope(const std::string& xMotivo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeStatusServicoNF2Result xmlns=\"" +
           kWsdl + "\"><retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xMotivo>" +
           xMotivo +
           "</xMotivo></retConsStatServ></nfeStatusServicoNF2Result></soap:Body></soap:Envelope>";
}

// How the SOAP client reads an answer's bytes: "refused" (EvlxException) or the result element.
std::string Read(const std::string& bytes) {
    TvlxSOAPClient client;
    client.SetTargetNamespace(kWsdl);
    client.SetResultTag("nfeStatusServicoNF2Result");
    try {
        return client.ExtractResult(DecodeTextBytes(bytes));
    } catch (const EvlxException& error) {
        EXPECT_TRUE(error.Message().starts_with("Não foi possível carregar o XML: "));
        return "refused";
    }
}

TEST(HostileWebServiceAnswerTest, DeclarationsEntitiesAndMalformedTextAreRefused) {
    const std::string nested = std::string(100000, '<') + "a";
    std::string deep;
    for (int level = 0; level < 100000; ++level) deep += "<a>";
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + StatusEnvelope("&e;"),
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
            StatusEnvelope("&c;"),
        StatusEnvelope("&e;"),
        StatusEnvelope(deep),
        StatusEnvelope(nested),
        StatusEnvelope("controle \x01\x1B"),
        StatusEnvelope(std::string("nulo \0 depois", 13)),
        std::string("\0\0\0\0", 4),
    };
    for (const std::string& answer : cases)
        EXPECT_EQ(Read(answer), "refused") << answer.substr(0, 120);
}

// libxml2 reports some faults (encodings it switches to by itself, among them) to the thread's
// handlers, which print to standard error: that belongs to the program using the library.
TEST(HostileWebServiceAnswerTest, ARefusedAnswerWritesNothingToStandardError) {
    std::string manyLines;
    for (int line = 0; line < 5000; ++line) manyLines += "<b>\xFF&</c>\n";
    const std::string cases[] = {
        Utf16LookalikeText() + StatusEnvelope("x"),
        StatusEnvelope(manyLines),
    };
    ::testing::internal::CaptureStderr();
    for (const std::string& answer : cases) EXPECT_EQ(Read(answer), "refused");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(HostileWebServiceAnswerTest, LongAndOddlyEncodedValuesArriveWhole) {
    const std::string field(100000, 'x');
    EXPECT_NE(Read(StatusEnvelope(field)).find("<xMotivo>" + field + "</xMotivo>"),
              std::string::npos);
    // Bytes that are not UTF-8 are Windows-1252, as a file's would be.
    EXPECT_NE(Read(StatusEnvelope("Servi\xE7o")).find("<xMotivo>Serviço</xMotivo>"),
              std::string::npos);
    const std::string huge(50 * 1024 * 1024, 'y');
    const std::string result = Read(StatusEnvelope(huge));
    EXPECT_GT(result.size(), huge.size());
    EXPECT_NE(result.find("<xMotivo>yyy"), std::string::npos);
}

TEST(HostileWebServiceAnswerTest, AnAnswerThatIsNoXmlIsQuotedShortInTheMessage) {
    std::string binary(60 * 1024 * 1024, '\0');
    for (std::size_t at = 0; at < binary.size(); at += 7) binary[at] = static_cast<char>(at % 32);
    TvlxSOAPClient client;
    client.SetTargetNamespace(kWsdl);
    client.SetResultTag("nfeStatusServicoNF2Result");
    const std::string prefix = "Não foi possível carregar o XML: ";
    const std::string answers[] = {binary, "<html>" + std::string(1000, 'h')};
    for (const std::string& answer : answers) {
        try {
            client.ExtractResult(answer);
            ADD_FAILURE() << "no failure";
        } catch (const EvlxException& error) {
            const std::string message = error.Message();
            ASSERT_TRUE(message.starts_with(prefix)) << message.substr(0, 80);
            EXPECT_EQ(message.size(), prefix.size() + 200);
            EXPECT_EQ(message.find_first_of(std::string("\0\x01\x1F\r\n", 5)), std::string::npos);
        }
    }
}

// The servers file comes from outside too: an address that is not HTTP or HTTPS (a local file,
// a device, a path) is refused before anything is sent or read.
class HostileServersFileTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        UseTemplates("vm40");
    }

    TvlxNFE40Intf client_{&data_};
};

TEST_F(HostileServersFileTest, AddressesThatAreNotHttpAreRefused) {
    for (const char* address :
         {"file:///etc/passwd", "/dev/zero", "../nfeServidoresProd.ini", "ftp://127.0.0.1/x",
          "gopher://127.0.0.1:25/", "dict://127.0.0.1:11211/", "\x01https://127.0.0.1/"}) {
        servers_.WriteString(kUF, "NfeStatusServico2", address);
        try {
            client_.StatusDoServico();
            ADD_FAILURE() << "no failure for " << address;
        } catch (const Exception& error) {
            EXPECT_FALSE(error.Message().empty()) << address;
        }
    }
}

TEST_F(HostileServersFileTest, HostileServersFilesAreReadWithoutHarm) {
    const std::string valid = "[SP]\r\nNfeStatusServico2=https://127.0.0.1:1/x\r\n";
    const std::string files[] = {
        std::string("[SP]\0\r\nNfeStatusServico2=\0https://x\r\n", 36),
        "[SP]\r\nNfeStatusServico2=https://\xFF\xFE\x01/\r\n",
        "[SP\r\n[[SP]]\r\n=\r\n==\r\n[SP]\r\nNfeStatusServico2" + std::string(100000, ' ') +
            "=\r\n",
        "[SP]\r\nNfeStatusServico2=" + std::string(100000, 'h') + "\r\n",
        std::string(50 * 1024 * 1024, '[') + "\r\n" + valid,
    };
    for (const std::string& file : files) {
        program_.Write("nfeServidoresHom.ini", file);
        EXPECT_THROW(client_.StatusDoServico(), Exception) << file.substr(0, 80);
    }
}

TEST_F(HostileServersFileTest, AnAnswerWithoutEndIsCutOff) {
    LoopbackHttpsServer server{LoopbackCredentials(SharedWebServicePki().server)};
    PointServersAt(server.Port(), {"NfeStatusServico2"});
    client_.SetOnGetValidCertificate(Connection());
    server.SetResponder([](const RecordedRequest& request) {
        return Soap12Answer(request, std::string(65 * 1024 * 1024, 'x'));
    });
    try {
        client_.StatusDoServico();
        ADD_FAILURE() << "an answer of 65 MB was taken";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("passou de 64 MB"), std::string::npos) << error.Message();
    }
}

}  // namespace
}  // namespace trevolan::testing
