/*
 * Sends mails through the component to a local SMTP sink and checks what arrives: the envelope
 * sender and recipients, the header fields, and the decoded bodies of each MIME part. One fixture
 * gives each test a mail configuration with To, Cc and Bcc addresses plus a temporary folder for
 * attachments. Failures must raise before anything is sent. Login is checked on two servers: one
 * that has no TLS and one that offers STARTTLS.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/smtp_sink.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/test_gov.h"

namespace trevolan::testing {
namespace {

// The decoded body of the MIME part whose headers hold marker.
std::string PartBody(const std::string& data, const std::string& marker) {
    // Returns a readable placeholder when the marker is absent, so a failing comparison prints
    // what went wrong instead of a search on npos. The body runs from the blank line after the
    // marker to the next boundary line, and is decoded from base 64.
    const auto headers = data.find(marker);
    if (headers == std::string::npos) return "<no part " + marker + ">";
    const auto start = data.find("\r\n\r\n", headers) + 4;
    const auto end = data.find("\r\n--", start);
    return DecodeBase64(data.substr(start, end - start));
}

// Searching for a leading CR LF matches only a field name at the start of a line, and the
// starts_with check covers a field that begins the data. Only the first line is returned, so a
// folded field gives just its first part.
std::string HeaderValue(const std::string& data, const std::string& name) {
    const auto start = data.find("\r\n" + name + ": ");
    if (start == std::string::npos && !data.starts_with(name + ": ")) return "<no header>";
    const auto from = (start == std::string::npos ? 0 : start + 2) + name.size() + 2;
    return data.substr(from, data.find("\r\n", from) - from);
}

class MailTest : public ::testing::Test {
protected:
    // Authentication is left off, so a plain server sees no login.
    void Configure(int port) {
        TvlxEmailSettings& mail = gov_->GetEmailSettings();
        mail.SetServidorSmtp("localhost");
        mail.SetPorta(port);
        mail.SetEmailRemetente("nfe@exemplo.com.br");
        mail.SetAssunto("Nota fiscal eletrônica nº 1234");
        mail.SetMensagem("Segue a nota de remessa.\r\nAtenciosamente, São Paulo");
        mail.SetCC("contador@exemplo.com.br");
        mail.SetCCo("arquivo@exemplo.com.br");
        mail.SetTimeOut(10000);
    }

    TemporaryFolder folder_;
    std::unique_ptr<TestGov> gov_ = TvlxCustomGov::Create<TestGov>();
};

TEST_F(MailTest, MessageWithTwoAttachmentsReachesEveryRecipient) {
    SmtpSink sink;
    Configure(sink.Port());
    const std::string xml = "<NFe><xNome>Ação</xNome></NFe>";
    // The length is given explicitly because the literal holds a NUL byte: 8 + 1 + 5 + 3 = 17
    // bytes. The line made of a lone dot would end the SMTP data if it were sent raw.
    const std::string pdf = std::string("%PDF-1.4\0\r\n.\r\nfim", 17);
    StringList attachments;
    attachments.Add(folder_.Write("35110111222333000181550010000012341000012345-nfe.xml", xml));
    attachments.Add(folder_.Write("danfe.pdf", pdf));
    EXPECT_TRUE(gov_->EnviarEmail("cliente@exemplo.com.br; outro@exemplo.com.br", &attachments));

    const std::vector<ReceivedMail> mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const ReceivedMail& mail = mails[0];
    EXPECT_EQ(mail.from, "nfe@exemplo.com.br");
    // The envelope lists the To addresses first, then Cc, then Bcc, in that order.
    EXPECT_EQ(mail.recipients,
              (std::vector<std::string>{"cliente@exemplo.com.br", "outro@exemplo.com.br",
                                        "contador@exemplo.com.br", "arquivo@exemplo.com.br"}));
    EXPECT_EQ(HeaderValue(mail.data, "To"), "cliente@exemplo.com.br, outro@exemplo.com.br");
    EXPECT_EQ(HeaderValue(mail.data, "Cc"), "contador@exemplo.com.br");
    // The Bcc address is in the envelope but must appear nowhere in the message text.
    EXPECT_EQ(mail.data.find("arquivo@exemplo.com.br"), std::string::npos);  // blind copy

    const std::string subject = HeaderValue(mail.data, "Subject");
    ASSERT_TRUE(subject.starts_with("=?UTF-8?B?")) << subject;
    // Strips the 10-character "=?UTF-8?B?" prefix and the 2-character "?=" suffix, which is where
    // 10 + 2 = 12 comes from, before decoding.
    EXPECT_EQ(DecodeBase64(subject.substr(10, subject.size() - 12)),
              "Nota fiscal eletrônica nº 1234");
    EXPECT_EQ(PartBody(mail.data, "text/plain; charset=UTF-8"),
              "Segue a nota de remessa.\r\nAtenciosamente, São Paulo");
    EXPECT_EQ(
        PartBody(mail.data, "filename=\"35110111222333000181550010000012341000012345-nfe.xml\""),
        xml);
    EXPECT_EQ(PartBody(mail.data, "filename=\"danfe.pdf\""), pdf);
    EXPECT_NE(mail.data.find("Content-Type: application/xml"), std::string::npos);
    EXPECT_NE(mail.data.find("Content-Type: application/pdf"), std::string::npos);
    // No login is attempted, because Configure leaves authentication off.
    EXPECT_TRUE(sink.Logins().empty());
}

TEST_F(MailTest, HeadersCarryDateAndMessageIdAndStayAscii) {
    SmtpSink sink;
    Configure(sink.Port());
    gov_->GetEmailSettings().SetEmailRemetente("Emissor Ação <nfe@exemplo.com.br>");
    const std::string pdf = "%PDF-1.4 danfe";
    StringList attachments;
    attachments.Add(folder_.Write("DANFE nº 1234 ação.pdf", pdf));
    EXPECT_TRUE(gov_->EnviarEmail("\"Silva, João\" <joao@exemplo.com.br>, outro@exemplo.com.br",
                                  &attachments));

    const std::vector<ReceivedMail> mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const ReceivedMail& mail = mails[0];
    // The envelope sender is the bare address even though the header carries a display name.
    EXPECT_EQ(mail.from, "nfe@exemplo.com.br");
    EXPECT_EQ(mail.recipients,
              (std::vector<std::string>{"joao@exemplo.com.br", "outro@exemplo.com.br",
                                        "contador@exemplo.com.br", "arquivo@exemplo.com.br"}));
    EXPECT_TRUE(std::regex_match(HeaderValue(mail.data, "Date"),
                                 std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{1,2} )"
                                            R"([A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4})")))
        << HeaderValue(mail.data, "Date");
    EXPECT_TRUE(std::regex_match(HeaderValue(mail.data, "Message-ID"),
                                 std::regex(R"(<[0-9a-f]{32}\.\d+@exemplo\.com\.br>)")))
        << HeaderValue(mail.data, "Message-ID");
    EXPECT_EQ(HeaderValue(mail.data, "From"),
              "=?UTF-8?B?RW1pc3NvciBBw6fDo28=?= <nfe@exemplo.com.br>");
    EXPECT_EQ(HeaderValue(mail.data, "To"),
              "=?UTF-8?B?U2lsdmEsIEpvw6Nv?= <joao@exemplo.com.br>, outro@exemplo.com.br");
    // Bodies go as base 64, so no byte of the whole message, headers included, is outside ASCII.
    const auto raw = std::find_if(mail.data.begin(), mail.data.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0x80) != 0;
    });
    // On failure, prints 80 characters around the first non-ASCII byte, starting at most 40 before
    // it and never before the start of the data.
    EXPECT_EQ(raw, mail.data.end()) << mail.data.substr(
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(raw - mail.data.begin() - 40, 0)), 80);
    EXPECT_EQ(PartBody(mail.data,
                       "Content-Disposition: attachment;\r\n filename*=UTF-8''DANFE"
                       "%20n%C2%BA%201234%20a%C3%A7%C3%A3o.pdf;\r\n filename=\"DANFE "
                       "no 1234 acao.pdf\""),
              pdf);
}

// The CR LF in the subject is removed, so it cannot start a second header field. No Bcc field
// appears, and the envelope keeps only the three configured recipients.
TEST_F(MailTest, EmptyListSendsNoAttachmentAndHeadersStayOneLine) {
    SmtpSink sink;
    Configure(sink.Port());
    gov_->GetEmailSettings().SetAssunto("Aviso\r\nBcc: intruso@exemplo.com.br");
    StringList none;
    EXPECT_TRUE(gov_->EnviarEmail("cliente@exemplo.com.br", &none));
    const std::vector<ReceivedMail> mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].data.find("filename="), std::string::npos);
    EXPECT_EQ(HeaderValue(mails[0].data, "Subject"), "AvisoBcc: intruso@exemplo.com.br");
    EXPECT_EQ(HeaderValue(mails[0].data, "Bcc"), "<no header>");
    EXPECT_EQ(mails[0].recipients.size(), 3u);
}

// Each of the four failures must raise before data reaches the sink, which the final check
// confirms. The null list is refused first, then the recipient refused by the server with code
// 550, then the missing file, then the oversized one.
TEST_F(MailTest, FailuresPassUp) {
    SmtpSink sink;
    Configure(sink.Port());
    EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { gov_->EnviarEmail("a@exemplo.com.br", nullptr); }),
              "Anexos não foi instanciado");
    StringList none;
    const std::string refused =
        MessageOf<EvlxException>([&] { gov_->EnviarEmail("recusado@exemplo.com.br", &none); });
    EXPECT_NE(refused.find("550"), std::string::npos) << refused;
    StringList missing;
    missing.Add(folder_.Path() + "ausente.pdf");
    EXPECT_EQ(MessageOf<EvlxFileNotFoundException>(
                  [&] { gov_->EnviarEmail("cliente@exemplo.com.br", &missing); }),
              "Arquivo anexo não encontrado: " + folder_.Path() + "ausente.pdf");
    // An attachment is read whole before the send, so one beyond any mail's size is refused.
    StringList huge;
    huge.Add(folder_.Write("enorme.pdf", "%PDF"));
    // 65 << 20 is 65 MiB, one MiB above the 67108864-byte (64 MiB) limit in the expected message.
    std::filesystem::resize_file(huge[0], std::uintmax_t{65} << 20);
    EXPECT_EQ(
        MessageOf<Exception>([&] { gov_->EnviarEmail("cliente@exemplo.com.br", &huge); }),
        "Não foi possível abrir o arquivo \"" + huge[0] + "\". Ele tem mais de 67108864 bytes.");
    EXPECT_TRUE(sink.Mails().empty());
}

TEST_F(MailTest, LoginGoesOnlyOverTls) {
    TestCertificateOptions options;
    options.subject = {{"CN", "localhost"}};
    const TestCertificate server = MakeTestCertificate(options);
    StringList none;

    // A server without TLS never sees the login, though it offers AUTH.
    {
        SmtpSink plain;
        Configure(plain.Port());
        gov_->GetEmailSettings().SetAutenticacao(true);
        gov_->GetEmailSettings().SetUsuario("nfe");
        gov_->GetEmailSettings().SetSenha("segredo");
        // Authentication stays on for the rest of the test, since the settings are never reset.
        EXPECT_THROW(gov_->EnviarEmail("cliente@exemplo.com.br", &none), EvlxException);
        EXPECT_TRUE(plain.Logins().empty());
        EXPECT_TRUE(plain.Mails().empty());
    }

    // With STARTTLS and a trusted certificate the login and the message go encrypted.
    SmtpSink secure(server.certificatePem, server.privateKeyPem);
    // Only the port changes for the second server, so the login settings from the first block
    // still apply.
    gov_->GetEmailSettings().SetPorta(secure.Port());
    gov_->SetArquivoCadeiaCertificados(folder_.Write("cadeia.pem", server.certificatePem));
    EXPECT_TRUE(gov_->EnviarEmail("cliente@exemplo.com.br", &none));
    EXPECT_EQ(secure.Logins(), (std::vector<std::string>{"tls |nfe|segredo"}));
    ASSERT_EQ(secure.Mails().size(), 1u);
    EXPECT_TRUE(secure.Mails()[0].overTls);

    // A server certificate nobody vouches for is refused.
    gov_->SetArquivoCadeiaCertificados("");
    EXPECT_THROW(gov_->EnviarEmail("cliente@exemplo.com.br", &none), EvlxException);
    EXPECT_EQ(secure.Mails().size(), 1u);
}

}  // namespace
}  // namespace trevolan::testing
