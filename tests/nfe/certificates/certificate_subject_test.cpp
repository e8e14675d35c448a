/*
 * Tests FormatCertificateName's text form of an X509 name: Formatted builds the name entry by
 * entry, and four subject shapes are compared.
 */
#include "nfe/certificates/certificate_subject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"

namespace trevolan::testing {
namespace {

std::string Formatted(const std::vector<SubjectEntry>& entries) {
    // The deleter frees the name when Formatted returns.
    std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> name(X509_NAME_new(), X509_NAME_free);
    for (const SubjectEntry& entry : entries) {
        // Length -1 reads to the terminator and location -1 appends. Set -1 joins the previous
        // part as a multi-valued one, while 0 starts a new part.
        EXPECT_EQ(
            X509_NAME_add_entry_by_txt(name.get(), entry.field.c_str(), MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(entry.value.c_str()),
                                       -1, -1, entry.joinPrevious ? -1 : 0),
            1)
            << entry.field;
    }
    return FormatCertificateName(name.get());
}

TEST(CertificateSubjectTest, WritesNamesAsTheWindowsStoreDoes) {
    struct Case {
        const char* what;
        std::vector<SubjectEntry> entries;
        std::string expected;
    };
    // Expected text runs last part to first and writes ST as S. Values with a comma, quote,
    // leading blank, "=", "#" or ";" are quoted, with inner quotes doubled. Unknown types get
    // "OID.", and multi-valued parts join with " + ".
    const std::vector<Case> cases = {
        {"ICP-Brasil A1",
         {{"C", "BR"},
          {"O", "ICP-Brasil"},
          {"ST", "SP"},
          {"L", "São Paulo"},
          {"OU", "Secretaria da Receita Federal do Brasil - RFB"},
          {"OU", "RFB e-CNPJ A1"},
          {"CN", "EMPRESA TESTE LTDA:11222333000181"}},
         "CN=EMPRESA TESTE LTDA:11222333000181, OU=RFB e-CNPJ A1, OU=Secretaria da Receita "
         "Federal do Brasil - RFB, L=São Paulo, S=SP, O=ICP-Brasil, C=BR"},
        {"quoting",
         {{"O", "Silva, Souza & Cia"},
          {"OU", "Diz \"oi\""},
          {"OU", " borda"},
          {"OU", "a=b"},
          {"OU", "#1;2"},
          {"CN", "Sem aspas: (ok) & 100%"}},
         "CN=Sem aspas: (ok) & 100%, OU=\"#1;2\", OU=\"a=b\", OU=\" borda\", "
         "OU=\"Diz \"\"oi\"\"\", O=\"Silva, Souza & Cia\""},
        {"short names and unknown types",
         {{"C", "BR"},
          {"emailAddress", "nfe@empresa.com.br"},
          {"2.16.76.1.3.3", "11222333000181"},
          {"serialNumber", "123"},
          {"CN", "Fulano"}},
         "CN=Fulano, SERIALNUMBER=123, OID.2.16.76.1.3.3=11222333000181, E=nfe@empresa.com.br, "
         "C=BR"},
        {"multi-valued part",
         {{"C", "BR"}, {"CN", "Fulano"}, {"serialNumber", "123", true}},
         "CN=Fulano + SERIALNUMBER=123, C=BR"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Formatted(test.entries), test.expected);
    }
}

}  // namespace
}  // namespace trevolan::testing
