/*
 * Checks that the client certificate a holder attaches to a libcurl handle is the one a TLS server
 * actually receives. ClientCertificateServer runs a loopback HTTPS server on its own thread. It
 * demands a peer certificate in every handshake, records each presented subject under a mutex, and
 * answers "ok". The fixture makes one server certificate for the whole suite and writes it to a CA
 * file the client trusts. Each test configures a holder by subject name, store or token, sends
 * requests through Request, and compares the server's list of subjects with the expected order.
 */
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nfe/certificate_helpers.h"
#include "fixtures/loopback_listener.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/softhsm_tokens.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/signing/xml_extension.h"

namespace trevolan::testing {
namespace {

// An HTTPS server on loopback that requires a client certificate and records whose it was.
class ClientCertificateServer {
public:
    // The context gets its certificate and key before the thread starts, because Serve uses the
    // context as soon as a connection is accepted.
    explicit ClientCertificateServer(const TestCertificate& serverCertificate) {
        context_ = SSL_CTX_new(TLS_server_method());
        const X509Ptr certificate = LoadX509(serverCertificate.certificatePem);
        const EvpPkeyPtr key = LoadKey(serverCertificate.privateKeyPem);
        SSL_CTX_use_certificate(context_, certificate.get());
        SSL_CTX_use_PrivateKey(context_, key.get());
        // Any client certificate is taken: the test asks which one came.
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                           [](int, X509_STORE_CTX*) { return 1; });

        const LoopbackListener listener = ListenOnLoopback();
        listener_ = listener.socket;
        port_ = listener.port;
        thread_ = StartServerThread([this] { Serve(); });
    }

    // The listener is shut down first so that the accept blocked in Serve returns a negative value
    // and the join can finish. The context is freed only once the thread no longer uses it.
    ~ClientCertificateServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(context_);
    }

    int Port() const { return port_; }
    // Returns a copy taken under the lock, since the server thread may still be appending.
    std::vector<std::string> Presented() {
        std::lock_guard lock(mutex_);
        return presented_;
    }

private:
    // Handles one connection at a time until accept fails, which happens once the destructor shuts
    // the listener down. A connection whose handshake fails is closed without an answer and
    // records nothing.
    void Serve() {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            SSL* ssl = SSL_new(context_);
            SSL_set_fd(ssl, connection);
            if (SSL_accept(ssl) == 1) {
                // The get1 call returns a counted reference, hence the X509_free after the subject
                // is formatted.
                if (X509* peer = SSL_get1_peer_certificate(ssl)) {
                    std::lock_guard lock(mutex_);
                    presented_.push_back(FormatCertificateName(X509_get_subject_name(peer)));
                    X509_free(peer);
                }
                char request[4096];
                // A single read takes the client's request off the connection before the fixed
                // reply goes out; its content is not inspected.
                SSL_read(ssl, request, sizeof request);
                // Content-Length and Connection: close let curl end the transfer after the two
                // body bytes.
                const std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(connection);
        }
    }

    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> presented_;
};

class ClientCertificateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestCertificateOptions options;
        options.subject = {{"CN", "localhost"}};
        // Created once for the suite; its CN matches the host name the requests use, so the
        // client's host-name check passes.
        serverCertificate_ = new TestCertificate(MakeTestCertificate(options));
    }

    // A request to the server with the holder's client certificate; the curl result.
    CURLcode Request(TvlxCertificateHolder& holder, ClientCertificateServer& server) {
        // Returns CURLE_FAILED_INIT without contacting the server when AtribuirCertificadoConexao
        // returns false; otherwise returns the result of the transfer.
        CURL* request = curl_easy_init();
        const std::string port = std::to_string(server.Port());
        curl_slist* resolve =
            curl_slist_append(nullptr, ("localhost:" + port + ":127.0.0.1").c_str());
        curl_easy_setopt(request, CURLOPT_URL, ("https://localhost:" + port + "/").c_str());
        curl_easy_setopt(request, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(request, CURLOPT_CAINFO, caFile_.c_str());
        // The unary plus turns the capture-free lambda into a plain function pointer, the form the
        // variadic curl_easy_setopt needs. Returning size * count tells curl the whole body was
        // consumed.
        curl_easy_setopt(
            request, CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
        CURLcode result = CURLE_FAILED_INIT;
        if (holder.AtribuirCertificadoConexao(request)) result = curl_easy_perform(request);
        curl_easy_cleanup(request);
        // The resolve list is freed only after the handle that refers to it is cleaned up.
        curl_slist_free_all(resolve);
        return result;
    }

    static TestCertificate* serverCertificate_;
    TemporaryCertificateStores stores_;
    TemporaryFolder folder_;
    // Relies on declaration order, since folder_ is built before this initializer runs. It also
    // relies on SetUpTestSuite having already set serverCertificate_.
    std::string caFile_ = folder_.Write("servidor.pem", serverCertificate_->certificatePem);
};

TestCertificate* ClientCertificateTest::serverCertificate_ = nullptr;

TEST_F(ClientCertificateTest, TheLoadedCertificateIsPresentedAndFollowsTheName) {
    TestCertificateOptions options;
    // Both certificates share the O entry and differ only in the CN, the last subject entry, which
    // is replaced before the second is made.
    options.subject = {{"O", "ICP-Brasil"}, {"CN", "PRIMEIRA LTDA:11222333000181"}};
    const TestCertificate first = MakeTestCertificate(options);
    options.subject.back().value = "SEGUNDA LTDA:11222333000181";
    const TestCertificate second = MakeTestCertificate(options);
    AddToStore(kCurrentUserStore, first);
    AddToStore(kCurrentUserStore, second);

    ClientCertificateServer server(*serverCertificate_);
    TvlxXMLExtension holder;
    // The name changes between two requests on one holder, so the expected list shows the
    // certificate is looked up by the current name, not kept from the first call.
    holder.GetNomeCertificado().SetText(SubjectOf(first));
    EXPECT_EQ(Request(holder, server), CURLE_OK);
    holder.GetNomeCertificado().SetText(SubjectOf(second));
    EXPECT_EQ(Request(holder, server), CURLE_OK);
    EXPECT_EQ(server.Presented(), (std::vector<std::string>{SubjectOf(first), SubjectOf(second)}));
}

TEST_F(ClientCertificateTest, WithoutACertificateOnlyASecureConnectionFails) {
    TvlxXMLExtension holder;
    CURL* request = curl_easy_init();
    try {
        // With no certificate name set and a secure connection, the call must throw rather than
        // return; the message carries the number of CURLE_SSL_CERTPROBLEM.
        holder.AtribuirCertificadoConexao(request);
        ADD_FAILURE() << "attached nothing";
    } catch (const EvlxCertificateException& failure) {
        EXPECT_EQ(failure.Message(),
                  "Erro ao certificar documento. Erro: " + std::to_string(CURLE_SSL_CERTPROBLEM));
    }
    // Without a secure connection the same empty holder attaches nothing and reports it by
    // returning false instead of throwing.
    holder.SetConexaoSegura(false);
    EXPECT_FALSE(holder.AtribuirCertificadoConexao(request));
    curl_easy_cleanup(request);
}

TEST_F(ClientCertificateTest, ATokenKeyAnswersTheServer) {
    // The module path is cleared at the end so later tests do not load the token. EXPECT failures
    // do not stop the test, so that reset is still reached.
    if (!SoftHsmTokens::Get().Available()) GTEST_SKIP() << "SoftHSM2 tools not installed";
    SetPkcs11ModulePath(SoftHsmTokens::Get().ModulePath());
    ClientCertificateServer server(*serverCertificate_);
    TvlxXMLExtension holder;
    holder.SetTipoCertificado(ckSmartCard);
    holder.SetPinCode(SoftHsmTokens::kPin);
    holder.GetNomeCertificado().SetText(SubjectOf(SoftHsmTokens::Get().Certificate()));
    EXPECT_EQ(Request(holder, server), CURLE_OK);
    EXPECT_EQ(server.Presented(),
              std::vector<std::string>{SubjectOf(SoftHsmTokens::Get().Certificate())});
    SetPkcs11ModulePath("");
}

}  // namespace
}  // namespace trevolan::testing
