/*
 * Tests the NF-e fixture kit: its check-digit helpers, the signed notes MakeSignedNFe builds under
 * various options, and SignNFeXml re-signing a note that lost its signature. SignatureVerifies
 * parses a note, registers its Id attributes, finds the first Signature and checks it against the
 * shared test certificate's key. TagValue is a plain substring search that reads the first element
 * of a name written without attributes. The tests use both helpers to compare fields of the
 * produced XML with the values the fixture reports.
 */
#include <gtest/gtest.h>

#include <xmlsec/app.h>

#include <string>

#include "fixtures/nfe_fixture.h"
#include "foundation/xml/libxml_handles.h"
#include "foundation/signatures/xmlsec_handles.h"
#include "foundation/xml/xpath.h"
#include "platform/text.h"

namespace trevolan {
namespace {

using testing::AccessKeyCheckDigit;
using testing::CompleteCnpj;
using testing::MakeSignedNFe;
using testing::NFeAttributeOrder;
using testing::NFeFixture;
using testing::NFeFixtureOptions;
using testing::NFeLayoutVersion;
using testing::SharedTestCertificate;
using testing::SignNFeXml;

// Verifies the first Signature of text with the kit's own public key.
bool SignatureVerifies(const std::string& text) {
    // xmlsec must be set up before the DSig context below is created.
    InitializeXmlSecLibrary();
    // XML_PARSE_NONET stops libxml2 from fetching anything over the network while parsing; the
    // document is owned by the handle.
    XmlDocPtr document(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET));
    if (!document) return false;
    const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
    // Registers every Id attribute as an XML ID so that the Reference URI "#NFe…" can be resolved
    // to infNFe; without this the same-document reference would not be found.
    xmlSecAddIDs(document.get(), xmlDocGetRootElement(document.get()), ids);
    xmlNode* signature =
        xmlSecFindNode(xmlDocGetRootElement(document.get()), xmlSecNodeSignature, xmlSecDSigNs);
    if (signature == nullptr) return false;
    XmlSecErrorCapture errors;
    const std::string& pem = SharedTestCertificate().certificatePem;
    XmlSecDSigCtxPtr context(xmlSecDSigCtxCreate(nullptr));
    // The key is set directly from the kit's certificate, so success also proves the note was
    // signed with the kit's own key.
    context->signKey = xmlSecCryptoAppKeyLoadMemory(
        reinterpret_cast<const xmlSecByte*>(pem.data()), static_cast<xmlSecSize>(pem.size()),
        xmlSecKeyDataFormatCertPem, nullptr, nullptr, nullptr);
    // xmlSecDSigCtxVerify returns 0 whenever it ran, even for a bad signature; the verdict is in
    // status, so all three conditions are needed.
    return context->signKey != nullptr && xmlSecDSigCtxVerify(context.get(), signature) == 0 &&
           context->status == xmlSecDSigStatusSucceeded;
}

// Only an element written exactly as "<tag>" matches, so one with attributes reads as "". For
// "<a>xy</a>" and "a": start 0, end 5, value from 3 with length 5-0-1-2 = 2, giving "xy".
std::string TagValue(const std::string& text, const std::string& tag) {
    const std::size_t start = text.find("<" + tag + ">");
    const std::size_t end = text.find("</" + tag + ">");
    if (start == std::string::npos || end == std::string::npos) return "";
    return text.substr(start + tag.size() + 2, end - start - tag.size() - 2);
}

TEST(NFeFixtureTest, CheckDigitsFollowThePublishedRules) {
    // The access-key example of the NF-e integration manual and a well-known CNPJ example.
    EXPECT_EQ(AccessKeyCheckDigit("5206043300991100250655012000000780026730161"), '5');
    EXPECT_EQ(CompleteCnpj("112223330001"), "11222333000181");

    // The generated key must meet the same rules as the fixed examples above.
    const NFeFixture note = MakeSignedNFe();
    ASSERT_EQ(note.accessKey.size(), 44u);
    EXPECT_EQ(note.accessKey.back(), AccessKeyCheckDigit(note.accessKey.substr(0, 43)));
    EXPECT_EQ(note.id, "NFe" + note.accessKey);
    // cDV holds the last digit of the key, and chNFe in the protocol holds the whole key.
    EXPECT_EQ(TagValue(note.xml, "cDV"), note.accessKey.substr(43));
    EXPECT_EQ(TagValue(note.xml, "chNFe"), note.accessKey);
    // Characters 6 to 19 of the key form a 14-digit CNPJ whose last two digits CompleteCnpj
    // derives from its first 12.
    EXPECT_EQ(note.accessKey.substr(6, 14), CompleteCnpj(note.accessKey.substr(6, 12)));
}

TEST(NFeFixtureTest, TheSignatureVerifiesAndAOneByteChangeBreaksIt) {
    // Accented texts are used in both layouts so that non-ASCII content is covered by the digest
    // too.
    for (const NFeLayoutVersion version : {NFeLayoutVersion::V110, NFeLayoutVersion::V200}) {
        NFeFixtureOptions options;
        options.version = version;
        options.accentedTexts = true;
        const NFeFixture note = MakeSignedNFe(options);
        EXPECT_TRUE(SignatureVerifies(note.xml));
        EXPECT_EQ(TagValue(note.xml, "X509Certificate"), SharedTestCertificate().certificateBase64);
        // The same digest must appear in the signature and in the protocol's digVal.
        EXPECT_EQ(TagValue(note.xml, "DigestValue"), note.digestValue);
        EXPECT_EQ(TagValue(note.xml, "digVal"), note.digestValue);

        std::string tampered = note.xml;
        // Adding 5 skips "<nNF>", so this is the first digit of the note number; a '9' becomes '8'
        // and anything else becomes '9', so the byte always changes.
        const std::size_t at = tampered.find("<nNF>") + 5;
        tampered[at] = tampered[at] == '9' ? '8' : '9';
        EXPECT_FALSE(SignatureVerifies(tampered));
    }
}

TEST(NFeFixtureTest, OptionsShapeTheNote) {
    NFeFixtureOptions options;
    options.itemCount = 3;
    options.tpImp = "2";
    options.tpEmis = "3";
    options.tpAmb = "1";
    // Each named group is left out of the note entirely.
    options.omittedGroups = {"cobr", "xFant"};
    options.attributeOrder = NFeAttributeOrder::VersaoFirst;
    options.longTexts = true;
    options.withDeclaration = false;
    const NFeFixture note = MakeSignedNFe(options);
    EXPECT_TRUE(note.xml.starts_with("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    // VersaoFirst writes versao before Id, and the default layout is 2.00.
    EXPECT_NE(note.xml.find("<infNFe versao=\"2.00\" Id=\"" + note.id + "\">"), std::string::npos);
    EXPECT_EQ(TagValue(note.xml, "tpImp"), "2");
    EXPECT_EQ(TagValue(note.xml, "tpEmis"), "3");
    // tpEmis is also written into the access key, at position 34.
    EXPECT_EQ(note.accessKey.substr(34, 1), "3");
    EXPECT_EQ(TagValue(note.xml, "tpAmb"), "1");
    EXPECT_EQ(note.xml.find("<cobr>"), std::string::npos);
    EXPECT_EQ(note.xml.find("<xFant>"), std::string::npos);
    // CodePointCount counts characters, so 5000 is the text's length in code points, not bytes.
    EXPECT_EQ(CodePointCount(TagValue(note.xml, "infCpl")), 5000u);
    EXPECT_TRUE(SignatureVerifies(note.xml));

    TvlxXPath xpath;
    xpath.SetXml(note.xml);
    xpath.AddNameSpace(kNFeNamespaceBinding);
    // The binding supplies the kvt prefix for the NF-e namespace; one det element is expected per
    // item, giving 3.
    ASSERT_TRUE(xpath.SelectNodes(".//kvt:det"));
    EXPECT_EQ(xpath.GetSelectedNodes().Length(), 3u);

    // The options are reset to defaults, so only version and protocol differ; the root then
    // becomes NFe after a declaration, with Id before versao.
    options = {};
    options.version = NFeLayoutVersion::V110;
    options.withProtocol = false;
    const NFeFixture bare = MakeSignedNFe(options);
    EXPECT_TRUE(bare.xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="));
    EXPECT_NE(bare.xml.find("<infNFe Id=\"" + bare.id + "\" versao=\"1.10\">"), std::string::npos);
    // In the 1.10 layout cNF is 9 characters long.
    EXPECT_EQ(TagValue(bare.xml, "cNF").size(), 9u);
    EXPECT_EQ(bare.nProt, "");
    EXPECT_TRUE(SignatureVerifies(bare.xml));
}

TEST(NFeFixtureTest, SignsANoteBuiltElsewhere) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    const NFeFixture note = MakeSignedNFe(options);
    std::string unsignedNFe = note.xml;
    const std::size_t signature = unsignedNFe.find("<Signature ");
    // The erase length runs up to the end of "</Signature>", which is 12 characters long.
    unsignedNFe.erase(signature, unsignedNFe.find("</Signature>") + 12 - signature);

    const std::string resigned = SignNFeXml(unsignedNFe);
    EXPECT_TRUE(SignatureVerifies(resigned));
    // The signed content is unchanged, so re-signing must give the same digest as before.
    EXPECT_EQ(TagValue(resigned, "DigestValue"), note.digestValue);
    // A note with no infNFe to sign makes SignNFeXml throw.
    EXPECT_THROW(SignNFeXml("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"),
                 std::runtime_error);
}

}  // namespace
}  // namespace trevolan
