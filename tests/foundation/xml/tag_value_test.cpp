#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_support.h"
#include "foundation/xml/tag_value.h"

namespace trevolan {
namespace {

TEST(ExtraiValorTagTest, Table) {
    struct Case {
        const char* tag;
        const char* text;
        const char* expected;
    } const cases[] = {
        {"nRec",
         "<retEnviNFe><cStat>103</cStat><infRec><nRec>351000012345678</nRec></infRec></retEnviNFe>",
         "351000012345678"},
        {"cStat", "<a><cStat>100</cStat><cStat>200</cStat></a>", "100"},  // the first one
        {"xNome", "<xNome>A &amp; B Ltda</xNome>", "A &amp; B Ltda"},     // raw, entities kept
        {"xNome", "<xNome>Ação</xNome>", "Ação"},
        {"vol", "<vol></vol>", ""},
        {"nRec", "<a><cStat>1</cStat></a>", ""},  // absent
        {"nRec", "<a><nRec>1</a>", ""},           // no end tag
        {"NREC", "<nRec>1</nRec>", ""},           // case-sensitive
        {"x", "</x><x>1</x>", ""},                // end tag before the start tag
        {"ns:x", "<ns:x>v</ns:x>", "v"},          // a prefix is part of the name
        {"x", "<ns:x>v</ns:x>", ""},
        // A start tag with attributes is not found; the value then starts at character
        // length(tag) + 2 of the text.
        {"infProt", "<protNFe><infProt Id=\"ID1\"><digVal>abc=</digVal></infProt></protNFe>",
         "><infProt Id=\"ID1\"><digVal>abc=</digVal>"},
        // Counted in characters, not bytes.
        {"b", "<ção b=\"1\">x</b>", "ão b=\"1\">x"},
        {"abcdefghij", "<b></abcdefghij>", ""},  // the end tag comes before that start
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtraiValorTag(c.tag, c.text), c.expected) << c.tag << " in " << c.text;
}

TEST(ExtraiValorTagTest, TheProtocolOfASampleHoldsItsDigVal) {
    const std::string folder = testing::SharedSamplesFolder();
    if (folder.empty()) GTEST_SKIP() << "sample invoices not found beside the repository";
    for (const char* name :
         {"nfe200-portrait.xml", "nfe310-homologation.xml", "nfe400-1item.xml"}) {
        const std::string text = testing::ReadFile(folder + name);
        const std::string protocol = ExtraiValorTag("infProt", text);
        const std::string digest = ExtraiValorTag("digVal", protocol);
        EXPECT_FALSE(digest.empty()) << name;
        EXPECT_EQ(digest, ExtraiValorTag("DigestValue", text)) << name;
    }
}

TEST(ExtraiNumeroReciboTest, ReadsNRec) {
    EXPECT_EQ(
        ExtraiNumeroRecibo("<retEnviNFe><infRec><nRec>351000012345678</nRec><tMed>1</tMed></infRec>"
                           "</retEnviNFe>"),
        "351000012345678");
    EXPECT_EQ(ExtraiNumeroRecibo("<retEnviNFe><cStat>215</cStat></retEnviNFe>"), "");
}

}  // namespace
}  // namespace trevolan
