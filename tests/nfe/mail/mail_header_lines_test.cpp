#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/python_email.h"
#include "fixtures/smtp_sink.h"
#include "nfe/test_gov.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan::testing {
namespace {

// Display names of real firms, long ones among them: the first half in ASCII, one with a comma
// that needs quoting; the second half accented, with a comma and a period that plain words of
// a display name cannot hold.
std::string RecipientName(int index) {
    const std::string number = std::to_string(index);
    if (index < 75)
        return index % 2 == 0 ? "Empresa Exemplo de Transportes Rodoviarios de Cargas " + number
                              : "Souza, Ana Maria " + number;
    switch (index % 3) {
        case 0:
            return "João da Silva Magalhães " + number;
        case 1:
            return "Comércio de Máquinas e Implementos Agrícolas São João da Boa Vista Irmãos "
                   "Souza Ltda. " +
                   number;
        default:
            return "Souza, Ana Lúcia " + number;
    }
}

// A 2,400-character subject: words, the given one among them, and one long run without blanks.
std::string LongSubject(const std::string& word) {
    std::string subject;
    for (int i = 0; CodePointCount(subject) < 2000; ++i)
        subject += "Nota fiscal " + word + " numero " + std::to_string(i) + " chave de acesso ";
    return subject + std::string(2400 - CodePointCount(subject), '7');
}

// Mails sent through a loopback SMTP server: every line within RFC 5322's 998 characters, the
// subject and address lines within 78, and Python's email package reads the subject and every
// name back.
TEST(MailHeaderLinesTest, LongSubjectAndManyNamedRecipientsReadBackExactly) {
    std::string recipients;
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) {
        const std::string address = "destinatario" + std::to_string(i) + "@exemplo.com.br";
        recipients += "\"" + RecipientName(i) + "\" <" + address + ">, ";
        names.push_back("To: " + RecipientName(i) + " <" + address + ">");
    }
    for (const std::string& subject : {LongSubject("eletronica"), LongSubject("eletrônica")}) {
        SCOPED_TRACE(subject.substr(0, 30));
        ASSERT_EQ(CodePointCount(subject), 2400u);
        SmtpSink sink;
        const auto gov = TvlxCustomGov::Create<TestGov>();
        TvlxEmailSettings& settings = gov->GetEmailSettings();
        settings.SetServidorSmtp("localhost");
        settings.SetPorta(sink.Port());
        settings.SetEmailRemetente("nfe@exemplo.com.br");
        settings.SetAssunto(subject);
        settings.SetMensagem("Segue a nota.");
        settings.SetTimeOut(10000);
        StringList none;
        ASSERT_TRUE(gov->EnviarEmail(recipients, &none));
        const std::vector<ReceivedMail> mails = sink.Mails();
        ASSERT_EQ(mails.size(), 1u);
        const std::string& data = mails[0].data;

        const std::size_t headerEnd = data.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos);
        bool ourField = false;  // libcurl writes the MIME fields
        for (std::size_t start = 0, end; start < data.size(); start = end + 2) {
            end = std::min(data.find("\r\n", start), data.size());
            const std::string line = data.substr(start, end - start);
            if (start < headerEnd && !line.starts_with(' '))
                ourField = line.starts_with("Subject:") || line.starts_with("To:");
            EXPECT_LE(line.size(), ourField && start < headerEnd ? 78u : 998u) << line;
        }

        const auto read = HeadersAsPythonReadsThem(data);
        ASSERT_TRUE(read.has_value()) << "python3 could not read the message";
        std::vector<std::string> subjectAndNames;
        for (const std::string& line : *read) {
            EXPECT_EQ(line.find(" defect: "), std::string::npos) << line;
            if (line.starts_with("Subject: ") || line.starts_with("To: "))
                subjectAndNames.push_back(line);
        }
        std::vector<std::string> expected = names;
        expected.push_back("Subject: " + subject);
        EXPECT_EQ(subjectAndNames, expected);
    }
}

}  // namespace
}  // namespace trevolan::testing
