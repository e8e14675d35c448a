/*
 * Checks the options the gov handler puts on a libcurl transfer: proxy address, proxy login, user
 * agent, time-out, limits on CA chain files, and refusal of unknown server certificates.
 * LoopbackServer stands in for the remote end in one of three modes. It runs its accept loop on a
 * thread and records request heads under a mutex for the test to read afterwards. Request builds a
 * handle, lets the TestGov configure it, and returns the curl code. The proxy-login cases go
 * through a CONNECT proxy on both roads, CallSoap11 and TvlxSOAPClient.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/https_test_server.h"
#include "fixtures/loopback_listener.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/smtp_sink.h"
#include "fixtures/test_support.h"
#include "nfe/certificate_helpers.h"
#include "nfe/test_gov.h"
#include "nfe/transport/curl_handles.h"
#include "nfe/transport/soap11_call.h"
#include "nfe/transport/soap_client.h"
#include "nfe/transport/transfer_time_out.h"

namespace trevolan::testing {
namespace {

// A loopback server that answers each HTTP request "ok" and keeps its head, or, when silent,
// holds connections without a word, or, given a certificate, only completes the TLS handshake.
class LoopbackServer {
public:
    enum class Mode { Answer, Silent, TlsHandshake };

    // A certificate is needed only for Mode::TlsHandshake; the other modes leave context_ null.
    explicit LoopbackServer(Mode mode, const TestCertificate* certificate = nullptr) : mode_(mode) {
        if (certificate != nullptr) {
            context_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(context_, LoadX509(certificate->certificatePem).get());
            SSL_CTX_use_PrivateKey(context_, LoadKey(certificate->privateKeyPem).get());
        }
        const LoopbackListener listener = ListenOnLoopback();
        listener_ = listener.socket;
        port_ = listener.port;
        thread_ = StartServerThread([this] { Serve(); });
    }

    // The listener is shut down before the join so that accept fails and Serve returns. Held
    // connections are closed only after the thread has stopped, because Serve appends to held_
    // without a lock.
    ~LoopbackServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        for (const int held : held_) ::close(held);
        if (context_ != nullptr) SSL_CTX_free(context_);
    }

    int Port() const { return port_; }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            // Ends the loop once the destructor has shut the listener down.
            if (connection < 0) return;
            // A 10-second receive limit keeps a client that never sends from blocking recv or the
            // handshake, and with them the destructor's join, without end.
            timeval limit{10, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            // Silent mode keeps the socket open and never reads or writes, so the client sees only
            // a stalled connection.
            if (mode_ == Mode::Silent) {
                held_.push_back(connection);
                continue;
            }
            if (mode_ == Mode::TlsHandshake) {
                SSL* ssl = SSL_new(context_);
                SSL_set_fd(ssl, connection);
                // The handshake's result is ignored; what matters is how the client reacts to the
                // certificate it was offered.
                SSL_accept(ssl);
                SSL_free(ssl);
            } else {
                std::string head;
                char c = 0;
                // Reads byte by byte so that nothing past the blank line ending the headers is
                // consumed. It stops at 65536 bytes, or when recv fails or the peer closes; the
                // body is never read.
                while (head.size() < 65536 && !head.ends_with("\r\n\r\n") &&
                       ::recv(connection, &c, 1, 0) == 1)
                    head += c;
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(head);
                }
                const std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }

    Mode mode_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> held_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

class RequestOptionsTest : public ::testing::Test {
protected:
    // Runs a request set up by the component's handler, as the web-service roads run theirs;
    // the curl result.
    CURLcode Request(const std::string& url) {
        // transfer is declared after request, so it is destroyed first and never outlives the
        // handle it wraps.
        const CurlEasyPtr request(curl_easy_init());
        TimedTransfer transfer(request.get());
        curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(
            request.get(), CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
        gov_->ConfigurarConexao(nullptr, transfer);
        return transfer.Perform();
    }

    void SetUp() override {
        // No client certificate here: the handshake goes on without one.
        gov_->SetConexaoSegura(false);
    }

    TemporaryCertificateStores stores_;
    // Declared after stores_, so the temporary certificate stores exist before the gov is created
    // and outlive it.
    std::unique_ptr<TestGov> gov_ = TvlxCustomGov::Create<TestGov>();
};

TEST_F(RequestOptionsTest, ProxyWithItsLoginAndAgentOnlyWhenConfigured) {
    LoopbackServer server(LoopbackServer::Mode::Answer);
    // With no proxy set, the request goes straight to the server, so its request line carries only
    // the path and no agent string.
    const std::string direct = "http://127.0.0.1:" + std::to_string(server.Port()) + "/direto";
    ASSERT_EQ(Request(direct), CURLE_OK);

    // The same loopback server now acts as the proxy. A plain-HTTP request through a proxy names
    // the full URL in its request line, and the .invalid host is left for the proxy to resolve.
    gov_->SetProxy("127.0.0.1:" + std::to_string(server.Port()));
    gov_->SetUsuario("ana");
    gov_->SetSenha("segredo");
    ASSERT_EQ(Request("http://sefaz.invalid/servico"), CURLE_OK);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("GET /direto ")) << requests[0];
    EXPECT_EQ(requests[0].find("Korvalis"), std::string::npos) << requests[0];
    EXPECT_TRUE(requests[1].starts_with("GET http://sefaz.invalid/servico ")) << requests[1];
    EXPECT_NE(requests[1].find("User-Agent: Korvalis SOAP 1.2\r\n"), std::string::npos);
    // "ana:segredo" in base 64.
    EXPECT_NE(requests[1].find("Proxy-Authorization: Basic YW5hOnNlZ3JlZG8=\r\n"),
              std::string::npos)
        << requests[1];
}

TEST_F(RequestOptionsTest, ProxyLoginGoesOnBothRoadsOnlyWithUserAndPasswordAsConfigured) {
    // "usuario:senha" in base 64.
    const std::string login = "Basic dXN1YXJpbzpzZW5oYQ==";
    LoopbackConnectProxy proxy(login);
    gov_->SetProxy("http://127.0.0.1:" + std::to_string(proxy.Port()));
    // Both roads receive this same handler, so each applies the gov's current proxy and login.
    const TOnGetValidCertificate component = [this](CURL* transport, TimedTransfer& transfer) {
        gov_->ConfigurarConexao(transport, transfer);
    };
    // Nothing listens behind the proxy: each call fails once the proxy has seen its request.
    const std::string url = "https://127.0.0.1:9/ws";
    const std::function<void()> roads[] = {
        [&] {
            CallSoap11({url, "urn:servico", "nfeStatusServicoNF", "", "<a/>", component});
        },
        [&] {
            TvlxSOAPClient client;
            client.SetURL(url);
            client.SetOnGetCertificate(component);
            client.Post("<a/>");
        },
    };
    struct Case {
        std::string user;
        std::string password;
        // The login that reaches the proxy, "" for none.
        std::string sent;
    };
    // A login reaches the proxy only when both user and password are non-empty. It then arrives as
    // user:password with the configured bytes unchanged, including percent signs, spaces, colons
    // and non-ASCII characters.
    const Case cases[] = {
        {"usuario", "", ""},
        {"", "senha", ""},
        {"usuario", "senha", "usuario:senha"},
        // Whatever the characters, the bytes configured.
        {"usu%41rio", "pa%41ss", "usu%41rio:pa%41ss"},
        {"ana@empresa.com.br", "se:nh@", "ana@empresa.com.br:se:nh@"},
        {"ana maria", " senha com brancos ", "ana maria: senha com brancos "},
        {"joão", "ação€", "joão:ação€"},
        {"%%", "%zz%", "%%:%zz%"},
    };
    for (const Case& testCase : cases) {
        gov_->SetUsuario(testCase.user);
        gov_->SetSenha(testCase.password);
        // After each call the test looks at the last authorization the proxy recorded. A value
        // without the Basic prefix is compared as received, and for the first two cases it must be
        // empty.
        for (std::size_t road = 0; road < std::size(roads); ++road) {
            EXPECT_THROW(roads[road](), Exception);
            ASSERT_FALSE(proxy.Authorizations().empty());
            const std::string received = proxy.Authorizations().back();
            const std::string sent =
                received.starts_with("Basic ") ? DecodeBase64(received.substr(6)) : received;
            EXPECT_EQ(sent, testCase.sent)
                << testCase.user << ":" << testCase.password << " on road " << road;
        }
    }
    // One entry is recorded per call, with or without a login: 8 cases on 2 roads give 16.
    EXPECT_EQ(proxy.Authorizations().size(), std::size(cases) * std::size(roads));
}

TEST_F(RequestOptionsTest, StalledServerTimesOut) {
    // The held connection never answers, so only the gov's 1000 ms limit can end the transfer.
    LoopbackServer server(LoopbackServer::Mode::Silent);
    gov_->SetTimeOut(1000);
    EXPECT_EQ(Request("http://127.0.0.1:" + std::to_string(server.Port()) + "/"),
              CURLE_OPERATION_TIMEDOUT);
}

TEST_F(RequestOptionsTest, ChainFilesAreReadOnlyAsSmallRegularFiles) {
    TemporaryFolder folder;
    const std::string fifo = folder.Path() + "fila";
    // A FIFO with no writer would block a reader and /dev/zero never ends, so each must be refused
    // by its file type before any read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder.Write("enorme.pem", "");
    // Grows the empty file to 5 MiB without writing data, past the 4 MB limit the message states.
    std::filesystem::resize_file(huge, 5 * 1024 * 1024);
    const std::string missing = folder.Path() + "ausente.pem";
    struct Case {
        std::string file;
        std::string message;
    } const cases[] = {
        {missing, "Arquivo da cadeia de certificados não encontrado: " + missing},
        {fifo,
         "Arquivo de certificados inválido: " + fifo + " (deve ser um arquivo comum de até 4 MB)"},
        {"/dev/zero",
         "Arquivo de certificados inválido: /dev/zero (deve ser um arquivo comum "
         "de até 4 MB)"},
        {huge,
         "Arquivo de certificados inválido: " + huge + " (deve ser um arquivo comum de até 4 MB)"},
    };
    const CurlEasyPtr request(curl_easy_init());
    // One handle serves every case, and each case must raise exactly its own message.
    for (const Case& testCase : cases)
        EXPECT_EQ(MessageOf<Exception>([&] { AddTrustedCaFile(request.get(), testCase.file); }),
                  testCase.message);
}

TEST_F(RequestOptionsTest, UnknownServerCertificateIsRefusedEvenWhenToldToIgnore) {
    TestCertificateOptions options;
    options.subject = {{"CN", "127.0.0.1"}};
    const TestCertificate certificate = MakeTestCertificate(options);
    LoopbackServer server(LoopbackServer::Mode::TlsHandshake, &certificate);
    gov_->SetIgnoreInvalidCertificates(true);
    EXPECT_EQ(Request("https://127.0.0.1:" + std::to_string(server.Port()) + "/"),
              CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
}  // namespace trevolan::testing
