/*
 * Tests the text and XPath routines of TvlxNFeXmlUtils that count notes in a batch or an approved
 * file, cut a note out by index, and read the first note's Id. The text routines count infNFe
 * start tags carrying an Id, while the XPath routines parse the document and find nothing without
 * the NF-e namespace. Unparseable input raises an exception whose message starts with "could not
 * load xml".
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_support.h"
#include "foundation/nfe/access_key.h"
#include "foundation/nfe/nfe_xml_utils.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

constexpr const char* kKey1 = "35111211222333000181550010000001231123456783";
constexpr const char* kKey2 = "35080599999090910270550010000000015180051273";

// Id before versao; the second note reverses the order, so GetNota must not depend on it.
const std::string kNote1 = std::string("<infNFe Id=\"NFe") + kKey1 +
                           "\" versao=\"2.00\"><ide><nNF>123</nNF></ide></infNFe>";
// versao before Id: valid, and common.
const std::string kNote2 =
    std::string("<infNFe versao=\"2.00\" Id=\"NFe") + kKey2 + "\"><ide><nNF>1</nNF></ide></infNFe>";

const std::string kBatch =
    "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><idLote>7</idLote>"
    "<NFe>" +
    kNote1 + "</NFe><NFe>" + kNote2 + "</NFe></enviNFe>";

// Wraps a note in nfeProc followed by its protocol, the approved form with status 100.
std::string Approved(const std::string& note, const std::string& key) {
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><NFe>" + note +
           "</NFe><protNFe versao=\"2.00\"><infProt><chNFe>" + key +
           "</chNFe><cStat>100</cStat></infProt>"
           "</protNFe></nfeProc>";
}

TEST(NFeXmlUtilsTest, GetNotaCutsEachNoteOfABatchWhereverItsIdStands) {
    EXPECT_EQ(TvlxNFeXmlUtils::GetNumNotas(kBatch), 2);
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(0, kBatch, false), kNote1);
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(1, kBatch, false), kNote2);
    // An index past the last note or below zero gives an empty result.
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(2, kBatch, false), "");
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(-1, kBatch, false), "");
    EXPECT_EQ(TvlxNFeXmlUtils::GetNumNotasXPath(kBatch), 2);
}

// In the approved form a note runs from infNFe through the end of its own protNFe.
TEST(NFeXmlUtilsTest, GetNotaInTheApprovedFormEndsAtTheProtocol) {
    const std::string text = Approved(kNote1, kKey1) + Approved(kNote2, kKey2);
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(0, text, true),
              kNote1 + "</NFe><protNFe versao=\"2.00\"><infProt><chNFe>" + kKey1 +
                  "</chNFe><cStat>100</cStat></infProt></protNFe>");
    const std::string second = TvlxNFeXmlUtils::GetNota(1, text, true);
    // rfind from position 0 returns 0 only when the text starts with the note.
    EXPECT_EQ(second.rfind(kNote2, 0), 0u);
    EXPECT_TRUE(
        second.ends_with(kKey2 + std::string("</chNFe><cStat>100</cStat></infProt></protNFe>")));
    // Without a protocol there is no approved note.
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(0, kBatch, true), "");
}

// Single quotes, line breaks and spaces around '=' are all allowed; Id inside a value, xId and
// infNFeSupl do not count.
TEST(NFeXmlUtilsTest, OnlyInfNFeStartTagsWithAnIdAreNotes) {
    struct Case {
        const char* text;
        int notes;
    } const cases[] = {
        {"<NFe><infNFe versao=\"2.00\"></infNFe></NFe>", 0},
        {"<NFe><infNFe versao=\"Id=1\"></infNFe></NFe>", 0},  // inside a value
        {"<NFe><infNFe xId=\"1\"></infNFe></NFe>", 0},
        {"<NFe><infNFeSupl Id=\"1\"></infNFeSupl></NFe>", 0},
        {"<NFe><infNFe\n  versao='2.00'\n  Id = 'NFe1'></infNFe></NFe>", 1},
        {"<NFe><infNFe Id=\"NFe1\"/><infNFe Id=\"NFe2\"/></NFe>", 2},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TvlxNFeXmlUtils::GetNumNotas(c.text), c.notes) << c.text;
    // A start tag that is never closed yields no note.
    EXPECT_EQ(TvlxNFeXmlUtils::GetNota(0, "<infNFe versao='2.00' Id='NFe1'><ide/>", false), "");
}

TEST(NFeXmlUtilsTest, GetNotaXPathSerialisesTheNodeWithItsNamespace) {
    const std::string text = Approved(kNote1, kKey1);
    // The note is taken from inside a wrapping lote element, and the output declares the namespace
    // on infNFe itself.
    const std::string note = TvlxNFeXmlUtils::getNotaXPath(
        0, "<lote>" + text + Approved(kNote2, kKey2) + "</lote>", false);
    EXPECT_EQ(note, std::string("<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" Id=\"NFe") +
                        kKey1 + "\" versao=\"2.00\"><ide><nNF>123</nNF></ide></infNFe>");
    // In the approved form the whole nfeProc is returned; an index past the end, or a batch
    // without protocols, gives an empty result.
    const std::string proc = TvlxNFeXmlUtils::getNotaXPath(0, text, true);
    EXPECT_EQ(proc.rfind("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"", 0), 0u) << proc;
    EXPECT_TRUE(proc.ends_with("</protNFe></nfeProc>")) << proc;
    EXPECT_EQ(TvlxNFeXmlUtils::getNotaXPath(1, text, true), "");
    EXPECT_EQ(TvlxNFeXmlUtils::getNotaXPath(0, kBatch, true), "");
}

TEST(NFeXmlUtilsTest, XPathRoutinesNeedTheNFeNamespace) {
    const std::string plain = "<NFe><infNFe Id=\"NFe1\" versao=\"2.00\"/></NFe>";
    // Without the namespace, XPath finds nothing and every routine returns zero or empty, with no
    // exception.
    EXPECT_EQ(TvlxNFeXmlUtils::GetNumNotasXPath(plain), 0);
    EXPECT_EQ(TvlxNFeXmlUtils::getIDNotaXPath(plain, true), "");
    EXPECT_EQ(TvlxNFeXmlUtils::getNotaXPath(0, plain, false), "");
}

TEST(NFeXmlUtilsTest, GetIDNotaXPath) {
    EXPECT_EQ(TvlxNFeXmlUtils::getIDNotaXPath(kBatch, true), std::string("NFe") + kKey1);
    // Passing false drops the first three characters of the Id, shown by "ID-123" becoming "123".
    EXPECT_EQ(TvlxNFeXmlUtils::getIDNotaXPath(kBatch, false), kKey1);
    // Exactly three characters go, whatever they are.
    EXPECT_EQ(TvlxNFeXmlUtils::getIDNotaXPath(
                  "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"ID-123\"/></NFe>",
                  false),
              "123");
    EXPECT_EQ(TvlxNFeXmlUtils::getIDNotaXPath("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
                                              false),
              "");
}

TEST(NFeXmlUtilsTest, TextThatDoesNotParseRaisesTheLoadFailure) {
    // The unary plus turns each captureless lambda into a plain function pointer, so all three
    // share one type for the list.
    for (const auto& call : {+[] { TvlxNFeXmlUtils::GetNumNotasXPath("<NFe><infNFe></NFe>"); },
                             +[] { TvlxNFeXmlUtils::getIDNotaXPath("<NFe", true); },
                             +[] { TvlxNFeXmlUtils::getNotaXPath(0, "not xml", false); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Message().rfind("could not load xml", 0), 0u) << failure.Message();
        }
    }
}

TEST(NFeXmlUtilsTest, CreateXMLDocKeepsWhitespaceBetweenElements) {
    // Whitespace-only text between elements must survive a load and read back unchanged.
    const auto document = TvlxNFeXmlUtils::CreateXMLDoc();
    document->SetXml("<a>\n  <b/> <c/>\n</a>");
    EXPECT_NE(document->GetXml().find("<a>\n  <b/> <c/>\n</a>"), std::string::npos)
        << document->GetXml();
}

TEST(NFeXmlUtilsTest, SampleInvoices) {
    const std::string folder = testing::SharedSamplesFolder();
    // Skipped, not failed, when the sample folder is absent.
    if (folder.empty()) GTEST_SKIP() << "sample invoices not found beside the repository";
    for (const char* name : {"nfe200-portrait.xml", "nfe310-homologation.xml", "nfe400-1item.xml",
                             "nfe400-41items.xml"}) {
        const std::string text = testing::ReadFile(folder + name);
        // Each sample holds one note, found by both counting methods.
        EXPECT_EQ(TvlxNFeXmlUtils::GetNumNotas(text), 1) << name;
        EXPECT_EQ(TvlxNFeXmlUtils::GetNumNotasXPath(text), 1) << name;
        const std::string key = TvlxNFeXmlUtils::getIDNotaXPath(text, false);
        EXPECT_EQ(key.size(), 44u) << name;
        // The key must be 44 characters with a valid check digit under manual 4.0 rules.
        EXPECT_TRUE(ValidaDigitoChaveNFe(key, TVersaoManual::vm40)) << name;
        // The approved form must run from infNFe to the end of protNFe.
        const std::string note = TvlxNFeXmlUtils::GetNota(0, text, true);
        EXPECT_EQ(note.rfind("<infNFe", 0), 0u) << name;
        EXPECT_TRUE(note.ends_with("</protNFe>")) << name;
    }
}

}  // namespace
}  // namespace trevolan
