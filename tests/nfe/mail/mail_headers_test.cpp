/*
 * Tests the header helpers one at a time: address lists are split, display names and text fields
 * become headers and attachment names a disposition, plus dates and message ids. The text cases
 * run through a Python email reader too, so each header is checked both by its exact bytes and by
 * what an independent parser reads back. Folded lines are checked both ways: each must stay within
 * 78 characters, and each break must be CR LF followed by a blank or tab.
 */
#include "nfe/mail/mail_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures/python_email.h"
#include "foundation/scoped_environment.h"

namespace trevolan::testing {
namespace {

TEST(MailHeadersTest, AddressListsSplitOutsideQuotesAndAngleBrackets) {
    EXPECT_EQ(
        SplitAddressList(" \"Silva, João\" <j@x.com.br>; b@y.com.br,<c;d@z.com.br> ,, "),
        (std::vector<std::string>{"\"Silva, João\" <j@x.com.br>", "b@y.com.br", "<c;d@z.com.br>"}));
    // A backslash-escaped quote inside a quoted name does not close it, so the comma after it
    // still belongs to the name.
    EXPECT_EQ(SplitAddressList("\"Aspas \\\", vírgula\" <a@x.com.br>, b@x.com.br"),
              (std::vector<std::string>{"\"Aspas \\\", vírgula\" <a@x.com.br>", "b@x.com.br"}));
}

// The third case keeps its quoted ASCII name as given. The second is encoded because of its
// accented letters, and its quotes go with the encoding. Every envelope form is the bare address
// in angle brackets.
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
    // A long name is cut into encoded words, never inside a character.
    const std::string longName =
        HeaderAddress(std::string(30, 'x') + "ção" + std::string(30, 'y') + " <a@x.com.br>");
    // The break falls after the accented letters, so the bytes of "ção" stay together in the first
    // encoded word and the second holds only the rest of the y's.
    EXPECT_EQ(longName,
              "=?UTF-8?B?eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4w6fDo295eXl5eQ==?="
              " =?UTF-8?B?eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eQ==?= <a@x.com.br>");
}

// Builds the 30-fold "ã" word used by the case that must be cut between characters.
std::string Repeated(const std::string& piece, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += piece;
    return repeated;
}

// The lines of a header field, its line breaks checked to be CR LF before a blank.
std::vector<std::string> LinesOf(const std::string& field) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The break must neither end the field (end + 2 < size) nor be a bare line end. The text after
    // the last break is pushed after the loop, so a field with no break gives one line.
    for (std::size_t end; (end = field.find("\r\n", start)) != std::string::npos; start = end + 2) {
        EXPECT_TRUE(end + 2 < field.size() && (field[end + 2] == ' ' || field[end + 2] == '\t'))
            << field;
        lines.push_back(field.substr(start, end - start));
    }
    lines.push_back(field.substr(start));
    return lines;
}

TEST(MailHeadersTest, TextHeadersAreFoldedAndEncodedWordByWord) {
    const std::string longRun(100, 'x');
    const struct {
        std::string text;
        std::string header;
        std::string read;  // what a reader shows
    } cases[] = {
        {"Nota 1234", "Subject: Nota 1234", "Nota 1234"},
        // Folded at the last blank that keeps the line within 78 characters.
        {"Remessa da nota fiscal eletronica numero 1234 serie 1 emitida em 15/12/2026 para o "
         "cliente de Campinas",
         "Subject: Remessa da nota fiscal eletronica numero 1234 serie 1 emitida em\r\n"
         " 15/12/2026 para o cliente de Campinas",
         "Remessa da nota fiscal eletronica numero 1234 serie 1 emitida em 15/12/2026 para o "
         "cliente de Campinas"},
        // Only the words outside ASCII are encoded, neighbours together with the blank between.
        {"Nota fiscal eletrônica nº 1234 de São João da Boa Vista",
         "Subject: Nota fiscal =?UTF-8?B?ZWxldHLDtG5pY2EgbsK6?= 1234 de\r\n"
         " =?UTF-8?B?U8OjbyBKb8Ojbw==?= da Boa Vista",
         "Nota fiscal eletrônica nº 1234 de São João da Boa Vista"},
        // A short text goes whole as one encoded word.
        {"Ação nº 5", "Subject: =?UTF-8?B?QcOnw6NvIG7CuiA1?=", "Ação nº 5"},
        // Encoded words end at word boundaries while the words fit.
        {"Prefixo ação ação ação ação ação ação ação ação ação ação",
         "Subject: Prefixo =?UTF-8?B?YcOnw6NvIGHDp8OjbyBhw6fDo28gYcOnw6NvIGHDp8Ojbw==?=\r\n"
         " =?UTF-8?B?IGHDp8OjbyBhw6fDo28gYcOnw6NvIGHDp8OjbyBhw6fDo28=?=",
         "Prefixo ação ação ação ação ação ação ação ação ação ação"},
        // A run longer than a line is encoded so that it can be folded.
        {"Ver " + longRun,
         "Subject: Ver\r\n"
         " =?UTF-8?B?eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA==?=\r\n"
         " =?UTF-8?B?eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA==?=\r\n"
         " =?UTF-8?B?eHh4eHh4eHh4eHh4eHh4eHh4eHg=?=",
         "Ver " + longRun},
        // A word longer than an encoded word is cut between characters.
        {Repeated("ã", 30),
         "Subject: =?UTF-8?B?w6PDo8Ojw6PDo8Ojw6PDo8Ojw6PDo8Ojw6PDo8Ojw6PDo8Ojw6PDow==?=\r\n"
         " =?UTF-8?B?w6PDo8Ojw6PDo8Ojw6PDo8Ojw6M=?=",
         Repeated("ã", 30)},
        // Control characters (C0, DEL, C1 in UTF-8) become blanks; a tab stays.
        {"Aviso\x1b[31m urgente\a!\x7f\xc2\x85"
         "fim",
         "Subject: Aviso [31m urgente !  fim", "Aviso [31m urgente !  fim"},
        {"Nota\t1234", "Subject: Nota\t1234", "Nota\t1234"},
        // Text that readers would take for an encoded word is encoded itself.
        {"veja =?UTF-8?B?YQ==?=", "Subject: =?UTF-8?B?dmVqYSA9P1VURi04P0I/WVE9PT89?=",
         "veja =?UTF-8?B?YQ==?="},
        {"  a   b  ", "Subject: a   b", "a   b"},
    };
    // Every header is appended to one message, so a single Python run checks them all in order.
    std::string message;
    std::vector<std::string> read;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // In the control-character case, ESC, BEL and DEL each become one blank, and so does the
        // two-byte C1 character; that is why "!\x7f\xc2\x85fim" reads "!  fim" with two blanks.
        const std::string header = TextHeader("Subject", test.text);
        EXPECT_EQ(header, test.header);
        for (const std::string& line : LinesOf(header)) EXPECT_LE(line.size(), 78u) << line;
        message += header + "\r\n";
        read.push_back("Subject: " + test.read);
    }
    // The extra CR LF ends the header block, so the parser sees a complete message head.
    EXPECT_EQ(HeadersAsPythonReadsThem(message + "\r\n"), read);
}

TEST(MailHeadersTest, AddressHeadersFoldBetweenWordsAndKeepEveryName) {
    // A name too long for one encoded word keeps its atoms plain, so that no two encoded words
    // meet: readers disagree on the blank between two of them inside a display name.
    const std::string header =
        AddressHeader("To", {"Comércio de Máquinas Agrícolas Irmãos Souza Ltda. <c@x.com.br>",
                             "Ana\aSouza <a@x.com.br>", "\"Silva, João\" <j@x.com.br>",
                             "simples@x.com.br", "Empresa   Ltda <e@x.com.br>"});
    EXPECT_EQ(header,
              "To: =?UTF-8?B?Q29tw6lyY2lv?= de\r\n"
              " =?UTF-8?B?TcOhcXVpbmFzIEFncsOtY29sYXMgSXJtw6Nvcw==?= Souza\r\n"
              " =?UTF-8?B?THRkYS4=?= <c@x.com.br>, Ana Souza <a@x.com.br>,\r\n"
              " =?UTF-8?B?U2lsdmEsIEpvw6Nv?= <j@x.com.br>, simples@x.com.br, Empresa   Ltda\r\n"
              " <e@x.com.br>");
    // Address headers obey the same 78-character limit and fold rule as text headers.
    for (const std::string& line : LinesOf(header)) EXPECT_LE(line.size(), 78u) << line;
    EXPECT_EQ(HeadersAsPythonReadsThem(header + "\r\n\r\n"),
              (std::vector<std::string>{
                  "To: Comércio de Máquinas Agrícolas Irmãos Souza Ltda. <c@x.com.br>",
                  "To: Ana Souza <a@x.com.br>", "To: Silva, João <j@x.com.br>",
                  "To:  <simples@x.com.br>", "To: Empresa Ltda <e@x.com.br>"}));
}

// Both filename forms drop the directory part. The percent-encoded form carries the UTF-8 bytes.
// The quoted fallback maps "nº" to "no" and "ção" to "cao", and a name that is already plain ASCII
// goes on one line with no starred form.
TEST(MailHeadersTest, AttachmentNamesOutsideAsciiGoAsRfc2231WithAnAsciiFallback) {
    EXPECT_EQ(AttachmentDisposition("/tmp/pasta/DANFE nº 1 ação.pdf"),
              "Content-Disposition: attachment;\r\n"
              " filename*=UTF-8''DANFE%20n%C2%BA%201%20a%C3%A7%C3%A3o.pdf;\r\n"
              " filename=\"DANFE no 1 acao.pdf\"");
    EXPECT_EQ(AttachmentDisposition("/tmp/danfe.pdf"),
              "Content-Disposition: attachment; filename=\"danfe.pdf\"");
    // Each of the two double quotes and the euro sign becomes one underscore in the fallback,
    // giving "___".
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
            // POSIX TZ offsets count hours west of UTC, so "<-03>3" is three hours behind and
            // gives 11:05:09 -0300, while "-5:30" gives +0530.
            ScopedEnvironment zone("TZ", test.zone);
            tzset();
            EXPECT_EQ(MailDate(moment), test.date);
        }
        // Called again after the scope restores TZ, so later code runs in the usual zone again
        // rather than the last case's zone.
        tzset();
    }
}

// The domain is taken from the address even when a display name comes before it. A value without
// "@" falls back to localhost, and the set shows that all 100 ids differ.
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
