#include "nfe/mail/mail_headers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/scoped_environment.h"

namespace trevolan::testing {
namespace {

TEST(MailHeadersTest, AddressListsSplitOutsideQuotesAndAngleBrackets) {
    EXPECT_EQ(
        SplitAddressList(" \"Silva, João\" <j@x.com.br>; b@y.com.br,<c;d@z.com.br> ,, "),
        (std::vector<std::string>{"\"Silva, João\" <j@x.com.br>", "b@y.com.br", "<c;d@z.com.br>"}));
    EXPECT_EQ(SplitAddressList("\"Aspas \\\", vírgula\" <a@x.com.br>, b@x.com.br"),
              (std::vector<std::string>{"\"Aspas \\\", vírgula\" <a@x.com.br>", "b@x.com.br"}));
}

TEST(MailHeadersTest, DisplayNamesOutsideAsciiBecomeEncodedWords) {
    const struct {
        std::string address;
        std::string header;
        std::string envelope;
    } cases[] = {
        {"Emissor Ação <nfe@x.com.br>", "=?UTF-8?B?RW1pc3NvciBBw6fDo28=?= <nfe@x.com.br>",
         "<nfe@x.com.br>"},
        {"\"Silva, João\" <j@x.com.br>", "=?UTF-8?B?U2lsdmEsIEpvw6Nv?= <j@x.com.br>",
         "<j@x.com.br>"},
        {"\"Silva, J <x>\" <j@x.com.br>", "\"Silva, J <x>\" <j@x.com.br>", "<j@x.com.br>"},
        {"nfe@x.com.br", "nfe@x.com.br", "<nfe@x.com.br>"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.address);
        EXPECT_EQ(HeaderAddress(test.address), test.header);
        EXPECT_EQ(EnvelopeAddress(test.address), test.envelope);
    }
    // A long name is cut into encoded words on folded lines, never inside a character.
    const std::string longName =
        HeaderAddress(std::string(30, 'x') + "ção" + std::string(30, 'y') + " <a@x.com.br>");
    EXPECT_EQ(longName,
              "=?UTF-8?B?eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4w6fDo295eXl5eQ==?=\r\n"
              " =?UTF-8?B?eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eQ==?= <a@x.com.br>");
}

TEST(MailHeadersTest, AttachmentNamesOutsideAsciiGoAsRfc2231WithAnAsciiFallback) {
    EXPECT_EQ(AttachmentDisposition("/tmp/pasta/DANFE nº 1 ação.pdf"),
              "Content-Disposition: attachment;\r\n"
              " filename*=UTF-8''DANFE%20n%C2%BA%201%20a%C3%A7%C3%A3o.pdf;\r\n"
              " filename=\"DANFE no 1 acao.pdf\"");
    EXPECT_EQ(AttachmentDisposition("/tmp/danfe.pdf"),
              "Content-Disposition: attachment; filename=\"danfe.pdf\"");
    EXPECT_EQ(AttachmentDisposition("nota \"€\".xml"),
              "Content-Disposition: attachment;\r\n"
              " filename*=UTF-8''nota%20%22%E2%82%AC%22.xml;\r\n filename=\"nota ___.xml\"");
}

TEST(MailHeadersTest, DateIsRfc5322WithTheLocalOffset) {
    // 2026-02-03 14:05:09 UTC
    const auto moment = std::chrono::system_clock::from_time_t(1770127509);
    const struct {
        std::string zone;
        std::string date;
    } cases[] = {
        {"<-03>3", "Tue, 3 Feb 2026 11:05:09 -0300"},
        {"<+0530>-5:30", "Tue, 3 Feb 2026 19:35:09 +0530"},
        {"UTC0", "Tue, 3 Feb 2026 14:05:09 +0000"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.zone);
        {
            ScopedEnvironment zone("TZ", test.zone);
            tzset();
            EXPECT_EQ(MailDate(moment), test.date);
        }
        tzset();
    }
}

TEST(MailHeadersTest, MessageIdsAreUniqueOnTheSendersDomain) {
    std::set<std::string> seen;
    const std::regex form(R"(<[0-9a-f]{32}\.[0-9]+@exemplo\.com\.br>)");
    for (int i = 0; i < 100; ++i) {
        const std::string id = NewMessageId("Emissor Ação <nfe@exemplo.com.br>");
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_TRUE(NewMessageId("sem-dominio").ends_with("@localhost>"));
}

}  // namespace
}  // namespace trevolan::testing
