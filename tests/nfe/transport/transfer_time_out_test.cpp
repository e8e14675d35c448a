#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/loopback_listener.h"
#include "fixtures/smtp_sink.h"
#include "nfe/mail/smtp_mailer.h"
#include "nfe/transport/soap11_call.h"
#include "nfe/transport/soap_client.h"
#include "nfe/web_service_helpers.h"
#include "platform/exception.h"

// Time limits exist and hold; the bounds are generous (a whole second per attempt past its
// limits), so a loaded machine does not fail them. How fast a call fails is no goal here.
namespace trevolan::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeOutMs = 1000;
constexpr const char* kNamespace = "urn:servico";
constexpr const char* kOperation = "nfeStatusServicoNF";

struct Outcome {
    double seconds = 0;
    std::string message = "(no failure)";
};

template <typename Call>
Outcome Timed(Call call) {
    Outcome outcome;
    const Clock::time_point start = Clock::now();
    try {
        call();
    } catch (const Exception& failure) {
        outcome.message = failure.Message();
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return outcome;
}

class TransferTimeOutTest : public WebServiceTest {
protected:
    // A web-service road and how many attempts one call makes on it.
    struct Road {
        const char* name;
        int attempts;
        std::function<void(const std::string& url, const std::string& message)> call;
    };

    std::vector<Road> Roads(int timeOutMs) {
        return {
            {"3.0", 1,
             [this, timeOutMs](const std::string& url, const std::string& message) {
                 CallSoap11({url, kNamespace, kOperation, "", message, Connection(timeOutMs)});
             }},
            {"4.0", 2,
             [this, timeOutMs](const std::string& url, const std::string& message) {
                 TvlxSOAPClient client;
                 client.SetURL(url);
                 client.SetResultTag("");
                 client.SetOnGetCertificate(Connection(timeOutMs));
                 client.Post(message, true);
             }},
        };
    }

    // An answer that both roads take.
    static ScriptedAnswer Answered() {
        return ScriptedAnswer{
            200, "OK", "text/xml; charset=utf-8",
            std::string("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                        "<soap:Body><") +
                kOperation + "Response xmlns=\"" + kNamespace + "\"><" + kOperation +
                "Result>ok</" + kOperation + "Result></" + kOperation +
                "Response></soap:Body></soap:Envelope>"};
    }

    static std::string Url(const LoopbackHttpsServer& server) {
        return "https://127.0.0.1:" + std::to_string(server.Port()) + "/ws";
    }
};

TEST_F(TransferTimeOutTest, SilentAndTricklingServersCannotHoldAWebServiceCall) {
    struct Server {
        const char* name;
        ScriptedAnswer answer;
        std::string limit;
        int timeOutsPerAttempt;
    };
    ScriptedAnswer silent;
    silent.delayMs = 60000;
    ScriptedAnswer trickling;
    trickling.trickleEveryMs = 200;
    const Server servers[] = {
        {"silent", silent, "Nenhum dado foi trocado com o servidor em 1000 ms.", 1},
        {"trickling", trickling, "A resposta do servidor não chegou inteira em 3000 ms.", 3},
    };
    for (const Server& server : servers) {
        for (const Road& road : Roads(kTimeOutMs)) {
            LoopbackHttpsServer loopback(LoopbackCredentials(SharedWebServicePki().server));
            loopback.SetResponder([&server](const RecordedRequest&) { return server.answer; });
            const Outcome outcome = Timed([&] { road.call(Url(loopback), "<a/>"); });
            EXPECT_NE(outcome.message.find(server.limit), std::string::npos)
                << server.name << " on " << road.name << ": " << outcome.message;
            EXPECT_LT(outcome.seconds,
                      road.attempts * (server.timeOutsPerAttempt * kTimeOutMs / 1000.0 + 1))
                << server.name << " on " << road.name;
            EXPECT_EQ(loopback.Requests().size(), static_cast<std::size_t>(road.attempts));
        }
    }
}

// The server reads one record of at most 16 KB every 25 ms, so the batch takes some seconds to go
// out. Loopback TCP opens its window again only once the server has read a few records, so bytes
// are seen moving every few reads: the time-out is several of those gaps long, so that a server
// thread scheduled late on a busy machine (the suites run side by side) does not look silent.
TEST_F(TransferTimeOutTest, ASlowButMovingUploadIsNotCut) {
    constexpr int timeOutMs = 1000;
    LoopbackHttpsServer server(LoopbackCredentials(SharedWebServicePki().server));
    server.SetReadPauseMs(25);
    server.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{200, "OK", "application/soap+xml", "<resposta/>"};
    });
    TvlxSOAPClient client;
    client.SetURL(Url(server));
    client.SetResultTag("");
    client.SetOnGetCertificate(Connection(timeOutMs));
    const std::string batch(4 * 1024 * 1024, 'n');
    std::string answer;
    const Outcome outcome = Timed([&] { answer = client.Post(batch, false); });
    EXPECT_EQ(answer, "<resposta/>") << outcome.message;
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body.size(), batch.size());
    // The upload itself took longer than an attempt may take besides it.
    EXPECT_GT(outcome.seconds, 3 * timeOutMs / 1000.0);
}

// A batch under the manual's 500 KB cap fits in the socket buffers long before a slow server has
// read it; what counts is what the server takes.
TEST_F(TransferTimeOutTest, ABatchThatTheServerReadsSlowlyGoesOnceOnEachRoad) {
    constexpr int timeOutMs = 3000;
    const std::string batch(480 * 1024, 'n');
    for (const Road& road : Roads(timeOutMs)) {
        LoopbackHttpsServer server(LoopbackCredentials(SharedWebServicePki().server));
        // 16 KB every 250 ms: 64 KB/s.
        server.SetReadPauseMs(250);
        server.SetResponder([](const RecordedRequest&) { return Answered(); });
        const Outcome outcome = Timed([&] { road.call(Url(server), batch); });
        EXPECT_EQ(outcome.message, Outcome().message) << road.name;
        ASSERT_EQ(server.Requests().size(), 1u) << road.name;
        EXPECT_GE(server.Requests()[0].body.size(), batch.size()) << road.name;
        EXPECT_EQ(server.Connections(), 1) << road.name;
        // Reading it took longer than the time-out.
        EXPECT_GT(outcome.seconds, timeOutMs / 1000.0) << road.name;
    }
}

TEST_F(TransferTimeOutTest, AServerThatNeverReadsTheBatchIsLeftWithinItsTimeOut) {
    constexpr int timeOutMs = 3000;
    LoopbackHttpsServer server(LoopbackCredentials(SharedWebServicePki().server));
    server.SetNeverRead();
    const Road road = Roads(timeOutMs)[1];
    const Outcome outcome = Timed([&] { road.call(Url(server), std::string(480 * 1024, 'n')); });
    EXPECT_NE(outcome.message.find("Nenhum dado foi trocado com o servidor em 3000 ms."),
              std::string::npos)
        << outcome.message;
    EXPECT_EQ(server.Connections(), road.attempts);
    EXPECT_LT(outcome.seconds, road.attempts * (timeOutMs / 1000.0 + 1.5));
}

TEST_F(TransferTimeOutTest, MailToASilentServerEndsWithinItsTimeOut) {
    // Connections wait in the listener's queue: connected, never greeted.
    const LoopbackListener listener = ListenOnLoopback();
    SmtpMailer mailer;
    mailer.SetServidorSmtp("127.0.0.1");
    mailer.SetPorta(listener.port);
    mailer.SetEmailRemetente("emissor@example.com");
    mailer.SetTimeOut(kTimeOutMs);
    const Outcome outcome = Timed([&] { mailer.Send("destino@example.com", ""); });
    ::close(listener.socket);
    // The greeting belongs to the connection, whose limit is libcurl's.
    EXPECT_NE(outcome.message, Outcome().message);
    EXPECT_LT(outcome.seconds, kTimeOutMs / 1000.0 + 1) << outcome.message;
}

// libcurl awaits a mail server's reply to the end of the message, and to its goodbye, inside
// itself; the limits hold there too.
TEST_F(TransferTimeOutTest, MailToAServerThatFallsSilentEndsWithinItsTimeOut) {
    constexpr int timeOutMs = 3000;
    const struct {
        SmtpSink::Reply silentReply;
        std::string failure;
    } cases[] = {
        {SmtpSink::Reply::ToMessage, "Nenhum dado foi trocado com o servidor em 3000 ms."},
        // The message went: the missing goodbye is no failure.
        {SmtpSink::Reply::ToQuit, Outcome().message},
    };
    for (const auto& testCase : cases) {
        SmtpSink sink;
        sink.SetSilence(testCase.silentReply, 20000);
        SmtpMailer mailer;
        mailer.SetServidorSmtp("127.0.0.1");
        mailer.SetPorta(sink.Port());
        mailer.SetEmailRemetente("emissor@example.com");
        mailer.SetTimeOut(timeOutMs);
        const Outcome outcome = Timed([&] { mailer.Send("destino@example.com", ""); });
        EXPECT_EQ(sink.Mails().size(), 1u);
        EXPECT_EQ(outcome.message, testCase.failure);
        EXPECT_LT(outcome.seconds, 2 * timeOutMs / 1000.0) << testCase.failure;
    }
}

}  // namespace
}  // namespace trevolan::testing
