/*
 * Feeds hostile input to the NF-e web-service client and checks that every case fails in a
 * controlled way. The first group hands answer bytes straight to a SOAP client's ExtractResult:
 * entity declarations, very deep or broken markup, control characters and binary data must be
 * refused with the loading message, refusals must print nothing to standard error, and long or
 * Windows-1252 values must come through whole. The second group uses the WebServiceTest fixture
 * with the manual 4.0 templates and a loopback HTTPS server. There, addresses that are not HTTP or
 * HTTPS, garbled servers files, answers over 64 MB and answers beyond the memory left must all end
 * in the component's Exception.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/test_support.h"
#include "fixtures/xml_host_handlers.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/test_gov.h"
#include "nfe/transport/soap_client.h"
#include "nfe/web_service_helpers.h"
#include "nfe/webservices/nfe40_intf.h"
#include "platform/text.h"

namespace trevolan::testing {
namespace {

// Shared by StatusEnvelope and Read, so the result element the client looks for is the one each
// envelope carries.
const std::string kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";

// Puts xMotivo into a SOAP 1.2 status answer without escaping it, so a case can inject raw markup
// or entity references into the body.
std::string StatusEnvelope(const std::string& xMotivo) {
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeStatusServicoNF2Result xmlns=\"" +
           kWsdl + "\"><retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xMotivo>" +
           xMotivo +
           "</xMotivo></retConsStatServ></nfeStatusServicoNF2Result></soap:Body></soap:Envelope>";
}

// How the SOAP client reads an answer's bytes: "refused" (EvlxException) or the result element.
std::string Read(const std::string& bytes) {
    // Set up with the same namespace and tag as StatusEnvelope, so only the content of a case
    // decides whether it is read.
    TvlxSOAPClient client;
    client.SetTargetNamespace(kWsdl);
    client.SetResultTag("nfeStatusServicoNF2Result");
    try {
        // DecodeTextBytes first turns the raw bytes into text. A refusal must come as an
        // EvlxException whose message starts with the loading prefix, and the caller then sees
        // "refused".
        return client.ExtractResult(DecodeTextBytes(bytes));
    } catch (const EvlxException& error) {
        EXPECT_TRUE(error.Message().starts_with("Não foi possível carregar o XML: "));
        return "refused";
    }
}

TEST(HostileWebServiceAnswerTest, DeclarationsEntitiesAndMalformedTextAreRefused) {
    // One case has one hundred thousand bare '<' before a letter. The other opens one hundred
    // thousand <a> elements that never close.
    const std::string nested = std::string(100000, '<') + "a";
    std::string deep;
    for (int level = 0; level < 100000; ++level) deep += "<a>";
    // Entity a is 10 characters. Entity b holds 8 of them, giving 80, and entity c holds 8 of b,
    // giving 640. The std::string lengths 13 and 4 keep the embedded NUL bytes that a plain
    // literal would cut off.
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
    // Only the first 120 bytes of a failing case are printed, since the depth cases run to
    // hundreds of kilobytes.
    for (const std::string& answer : cases)
        EXPECT_EQ(Read(answer), "refused") << answer.substr(0, 120);
}

// libxml2 reports some faults (encodings it switches to by itself, among them) to the thread's
// handlers, which print to standard error: that belongs to the program using the library.
TEST(HostileWebServiceAnswerTest, ARefusedAnswerWritesNothingToStandardError) {
    std::string manyLines;
    // There are 5000 lines, each with a 0xFF byte, a bare '&' and a mismatched end tag. A parser
    // reporting each fault to the default handlers would print thousands of lines.
    for (int line = 0; line < 5000; ++line) manyLines += "<b>\xFF&</c>\n";
    const std::string cases[] = {
        Utf16LookalikeText() + StatusEnvelope("x"),
        StatusEnvelope(manyLines),
    };
    ::testing::internal::CaptureStderr();
    // Standard error is captured around both cases together, so a byte written by either refusal
    // fails the comparison.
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
    // For a 50 MB value, a result longer than the value shows it was not cut, since the result
    // also holds the surrounding tags.
    const std::string huge(50 * 1024 * 1024, 'y');
    const std::string result = Read(StatusEnvelope(huge));
    EXPECT_GT(result.size(), huge.size());
    EXPECT_NE(result.find("<xMotivo>yyy"), std::string::npos);
}

TEST(HostileWebServiceAnswerTest, AnAnswerThatIsNoXmlIsQuotedShortInTheMessage) {
    std::string binary(60 * 1024 * 1024, '\0');
    // Every seventh byte is set to its offset modulo 32, giving control characters among the
    // zeros. Offset 7 gets 7 and offset 35 gets 3.
    for (std::size_t at = 0; at < binary.size(); at += 7) binary[at] = static_cast<char>(at % 32);
    TvlxSOAPClient client;
    client.SetTargetNamespace(kWsdl);
    client.SetResultTag("nfeStatusServicoNF2Result");
    const std::string prefix = "Não foi possível carregar o XML: ";
    // Both answers go to ExtractResult as they are, without DecodeTextBytes.
    const std::string answers[] = {binary, "<html>" + std::string(1000, 'h')};
    for (const std::string& answer : answers) {
        try {
            client.ExtractResult(answer);
            ADD_FAILURE() << "no failure";
        } catch (const EvlxException& error) {
            const std::string message = error.Message();
            ASSERT_TRUE(message.starts_with(prefix)) << message.substr(0, 80);
            // The quoted part is exactly 200 characters whatever the answer's size, both for 60 MB
            // and for about 1 KB.
            EXPECT_EQ(message.size(), prefix.size() + 200);
            // Length 5 keeps the leading NUL in the character set, so none of NUL, 0x01, 0x1F, CR
            // or LF may appear in the message.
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
        // Every test here calls StatusDoServico of the manual 4.0 client, so its templates are
        // copied first.
        UseTemplates("vm40");
    }

    // Points the status service at server, which answers with a body of the given size.
    void AnswerStatusWithBytes(LoopbackHttpsServer& server, std::size_t bytes) {
        // Only the status key is written. The responder wraps the body in the SOAP 1.2 answer
        // chosen from the request's path.
        PointServersAt(server.Port(), {"NfeStatusServico2"});
        client_.SetOnGetValidCertificate(Connection());
        server.SetResponder([bytes](const RecordedRequest& request) {
            return Soap12Answer(request, std::string(bytes, 'x'));
        });
    }

    // Built on the fixture's data_, whose ServersIni points at servers_, so addresses written to
    // servers_ during a test are the ones it reads.
    TvlxNFE40Intf client_{&data_};
};

TEST_F(HostileServersFileTest, AddressesThatAreNotHttpAreRefused) {
    for (const char* address :
         {"file:///etc/passwd", "/dev/zero", "../nfeServidoresProd.ini", "ftp://127.0.0.1/x",
          "gopher://127.0.0.1:25/", "dict://127.0.0.1:11211/", "\x01https://127.0.0.1/"}) {
        // Each address replaces the status key in turn. Any Exception with a non-empty message
        // passes, and its class is not checked.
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
    // Each file must make the call throw. This includes the last, where a well-formed section
    // pointing at port 1 on loopback follows 50 MB of '['.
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
        // Overwrites the file in the program folder whose path servers_ was built on.
        program_.Write("nfeServidoresHom.ini", file);
        EXPECT_THROW(client_.StatusDoServico(), Exception) << file.substr(0, 80);
    }
}

TEST_F(HostileServersFileTest, AnAnswerWithoutEndIsCutOff) {
    LoopbackHttpsServer server{LoopbackCredentials(SharedWebServicePki().server)};
    // The 65 MB result element is one MB over the limit the expected message names.
    AnswerStatusWithBytes(server, 65 * 1024 * 1024);
    try {
        client_.StatusDoServico();
        ADD_FAILURE() << "an answer of 65 MB was taken";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("passou de 64 MB"), std::string::npos) << error.Message();
    }
}

// An answer the process has no memory for ends the transfer inside libcurl and fails the call
// with our exception; nothing is thrown through libcurl. The call runs in a child process whose
// address space allows some 24 MB more than it holds; the answer is 60 MB.
TEST_F(HostileServersFileTest, AnAnswerBeyondTheMemoryLeftFailsTheCall) {
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "AddressSanitizer's allocator aborts where memory runs out";
    LoopbackHttpsServer server{LoopbackCredentials(SharedWebServicePki().server)};
    AnswerStatusWithBytes(server, 60 * 1024 * 1024);
    // Only the child lowers its address-space limit, so the parent, which holds the loopback
    // server, keeps its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string status = ReadFile("/proc/self/status");
        const std::size_t at = status.find("VmSize:");
        // VmSize is given in kB. Adding 24 × 1024 kB and multiplying by 1024 gives bytes, so
        // 100000 kB yields (100000 + 24576) × 1024 = 127,565,824.
        const rlim_t bytes = (std::stoull(status.substr(at + 7)) + 24 * 1024) * 1024;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        // Exit 0 only for the component's out-of-memory message. Exit 1 means another Exception, 3
        // anything else, and 2 that the call returned. _exit skips the copied fixture's
        // destructors in the child.
        try {
            client_.StatusDoServico();
        } catch (const Exception& error) {
            ::_exit(error.Message().find("Não havia memória") != std::string::npos ? 0 : 1);
        } catch (...) {
            ::_exit(3);  // a standard exception that escaped libcurl
        }
        ::_exit(2);
    }
    int status = 0;
    // Polls every 100 ms up to 1200 times, about two minutes, before taking the child as hung.
    for (int waited = 0; waited < 1200 && ::waitpid(child, &status, WNOHANG) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A last check without blocking. A child still running is killed and reaped, so no zombie is
    // left behind.
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the call did not end";
    }
    // An end by signal fails here with its number. Otherwise the exit code must be 0.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace trevolan::testing
