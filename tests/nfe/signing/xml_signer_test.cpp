/*
 * Tests TvlxXmlSigner, which fills the XML-DSig template in a document with the digest, the
 * signature value and the certificate of a key from a certificate store. One test certificate is
 * made for the suite and added to the memory store, and each test points the signer at it through
 * certificate data, key container and provider name. Signed output is checked with
 * VerificaAssinaturaXml and, when installed, the xmlsec1 command. Other tests cover picking among
 * several Signature elements by Id, refusal messages, store switching, lookup by index, file
 * signing and the CleanText and RemoveExtraX509DataFrom helpers.
 */
#include "nfe/signing/xml_signer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/xpath.h"
#include "nfe/certificate_helpers.h"

namespace trevolan::testing {
namespace {

// Namespace binding handed to the verifier, giving the prefix "na" to the XML-DSig namespace.
constexpr std::string_view kBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";

// An NF-e with an empty signature template, indented with CR LF as people write them.
std::string UnsignedNote(bool withDeclaration = true) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.accentedTexts = true;
    options.withDeclaration = withDeclaration;
    // CR LF and two spaces go between every pair of adjacent tags before the values are emptied,
    // so the text to be signed differs in layout from what the fixture signed.
    return EmptiedSignatureValues(
        std::regex_replace(MakeSignedNFe(options).xml, std::regex("><"), ">\r\n  <"));
}

// Counts occurrences, overlapping ones included, since each search resumes one character after the
// last match.
int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Returns the text between the first opening and the first closing tag of the name, for tags
// without attributes. For "<a>xy</a>" and "a", start is 0 and end is 5, giving substr(3, 2) =
// "xy". It returns "<missing>" when either tag is absent.
std::string ElementText(const std::string& text, const std::string& name) {
    const auto start = text.find("<" + name + ">");
    const auto end = text.find("</" + name + ">");
    if (start == std::string::npos || end == std::string::npos) return "<missing>";
    return text.substr(start + name.size() + 2, end - start - name.size() - 2);
}

class XmlSignerTest : public ::testing::Test {
protected:
    // Created once and added to the memory store for every test in the suite.
    static void SetUpTestSuite() {
        certificate_ = new TestCertificate(MakeTestCertificate());
        AddToStore(kMemoryStore, *certificate_);
    }

    // Each test's signer starts with the suite certificate, its key container and provider
    // "memoria".
    void SetUp() override {
        signer_.SetCertificateData(certificate_->certificateBase64);
        signer_.SetRSAKey(ContainerOf(*certificate_));
        signer_.SetProviderName("memoria");
    }

    static TestCertificate* certificate_;
    TemporaryCertificateStores stores_;
    TvlxXmlSigner signer_;
};

TestCertificate* XmlSignerTest::certificate_ = nullptr;

TEST_F(XmlSignerTest, SignedNoteVerifiesHereAndWithTheXmlsecCommand) {
    std::string xml = UnsignedNote();
    signer_.SignXML(xml);

    // rfind with position 0 tests a prefix: the declaration, then CR LF, then the root element.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\r\n<NFe", 0), 0u) << xml.substr(0, 60);
    EXPECT_NO_THROW(VerificaAssinaturaXml(xml, kBinding));
    // The pipeline sends the note on one line; the signature must survive that.
    std::string oneLine = xml;
    std::erase_if(oneLine, [](char c) { return c == '\r' || c == '\n'; });
    EXPECT_NO_THROW(VerificaAssinaturaXml(oneLine, kBinding));

    // The signature holds exactly one X509Data carrying the signer's certificate, and its value
    // has no whitespace. Accented text stays literal.
    EXPECT_EQ(Count(xml, "<X509Data>"), 1);
    EXPECT_EQ(ElementText(xml, "X509Certificate"), certificate_->certificateBase64);
    EXPECT_EQ(ElementText(xml, "SignatureValue").find_first_of("\r\n \t"), std::string::npos);
    EXPECT_NE(xml.find("Calçados São João"), std::string::npos) << "characters stay characters";

    TemporaryFolder folder;
    const std::string file = folder.Write("nota.xml", oneLine);
    const std::string trusted = folder.Write("cert.pem", certificate_->certificatePem);
    // xmlsec1 treats infNFe's Id in the NF-e namespace as the reference target, follows only
    // same-document URIs and trusts the test certificate's PEM.
    const auto verified =
        RunProgram({"xmlsec1", "--verify", "--enabled-reference-uris", "same-doc", "--id-attr:Id",
                    "http://www.portalfiscal.inf.br/nfe:infNFe", "--trusted-pem", trusted, file});
    // Whether to skip is decided after the verify run, by whether "xmlsec1 --version" runs at all.
    if (!RunProgram({"xmlsec1", "--version"})) GTEST_SKIP() << "xmlsec1 command not installed";
    EXPECT_TRUE(verified.has_value()) << "xmlsec1 --verify refused the signed note";
}

TEST_F(XmlSignerTest, WithoutDeclarationTheTextStartsWithTheRoot) {
    std::string xml = UnsignedNote(false);
    signer_.SignXML(xml);
    // Without a declaration, nothing is put in front of the root element.
    EXPECT_EQ(xml.rfind("<NFe", 0), 0u);
}

// Both Signature elements have the Id "S". Only the last one is filled, while the first keeps its
// empty values, now written as empty-element tags.
TEST_F(XmlSignerTest, SignsTheLastSignatureWithTheId) {
    const std::string templateText =
        R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#" Id="%SIG%"><SignedInfo>)"
        R"(<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)"
        R"(<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>)"
        R"(<Reference URI="#%REF%"><Transforms>)"
        R"(<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>)"
        R"(<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>)"
        R"(<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/>)"
        R"(<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>)"
        R"(<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>)";
    const auto signature = [&](const std::string& id, const std::string& reference) {
        return std::regex_replace(std::regex_replace(templateText, std::regex("%SIG%"), id),
                                  std::regex("%REF%"), reference);
    };
    // Each signature references the d element in its own subtree, "A" or "B".
    std::string xml = "<lote><a><d Id=\"A\">um</d>" + signature("S", "A") +
                      "</a><b><d Id=\"B\">dois</d>" + signature("S", "B") + "</b></lote>";
    signer_.SignXML(xml, "S");

    const auto first = xml.substr(0, xml.find("<b>"));
    const auto second = xml.substr(xml.find("<b>"));
    EXPECT_NE(first.find("<DigestValue/>"), std::string::npos) << first;
    EXPECT_NE(first.find("<SignatureValue/>"), std::string::npos);
    EXPECT_NE(ElementText(second, "SignatureValue"), "");
    EXPECT_EQ(ElementText(second, "X509Certificate"), certificate_->certificateBase64);
}

TEST_F(XmlSignerTest, RefusalsNameTheirReason) {
    const std::string note = UnsignedNote();
    std::string signedBefore = note;
    // A successful signing comes first, so the "no template" case shows that an earlier success
    // does not let a later document pass.
    signer_.SignXML(signedBefore);

    struct Case {
        const char* what;
        std::string xml;
        std::string id;  // "" signs the first Signature
        std::string container;
        std::string message;
    };
    const std::string container = ContainerOf(*certificate_);
    const std::string noSignature = "<NFe><infNFe Id=\"NFe1\"/></NFe>";
    const std::vector<Case> cases = {
        {"no template, after an earlier document was signed", noSignature, "", container,
         "Failed to set the signature property"},
        {"no Signature with the Id", note, "outro", container,
         "Failed to set the signature property"},
        {"text that is not XML", "<NFe><infNFe>", "", container,
         "Could not load xml. The Xml could be invalid."},
        {"key missing in the store", note, "", "NAOEXISTE",
         "Erro ao assinar documento "
         "[ProviderName memoria, RSAKey NAOEXISTE]\r\nMensagem O contêiner NAOEXISTE não existe "
         "no provedor memoria."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The container is set per case; "NAOEXISTE" is in no store.
        signer_.SetRSAKey(test.container);
        std::string xml = test.xml;
        try {
            if (test.id.empty())
                signer_.SignXML(xml);
            else
                signer_.SignXML(xml, test.id);
            ADD_FAILURE() << "signed";
        } catch (const EvlxSignatureException& failure) {
            EXPECT_EQ(failure.Message(), test.message);
        }
        // Every refusal must leave the caller's text exactly as it was passed in.
        EXPECT_EQ(xml, test.xml) << "a refused text stays as it was";
    }
}

TEST_F(XmlSignerTest, StoreThatCannotOpenKeepsThePreviousLocation) {
    signer_.SetCurrentStore(kCurrentUserStore);
    try {
        // Opening this store fails with the given message, and the current store stays the one set
        // before.
        signer_.SetCurrentStore(kActiveDirectoryStore);
        ADD_FAILURE() << "opened";
    } catch (const EvlxCertStoreException& failure) {
        EXPECT_EQ(failure.Message(), "CertStore Open failed, 2");
    }
    EXPECT_EQ(signer_.GetCurrentStore(), kCurrentUserStore);
}

TEST_F(XmlSignerTest, KeysOfTheCurrentUserStoreSignAndAreFoundByIndex) {
    const TestCertificate other = MakeTestCertificate();
    // A certificate without a key is added first and the suite certificate second. The index for
    // the suite container is 2, while the keyless one gives 0, and signing with it is refused.
    AddToStore(kCurrentUserStore, other, false);
    AddToStore(kCurrentUserStore, *certificate_);
    signer_.SetCurrentStore(kCurrentUserStore);
    signer_.SetProviderName("arquivo");
    EXPECT_EQ(signer_.FindCertificateIndex(), 2);

    std::string xml = UnsignedNote();
    signer_.SignXML(xml);
    EXPECT_NO_THROW(VerificaAssinaturaXml(xml, kBinding));

    signer_.SetRSAKey(ContainerOf(other));
    EXPECT_EQ(signer_.FindCertificateIndex(), 0) << "a certificate without key is passed over";
    xml = UnsignedNote();
    try {
        signer_.SignXML(xml);
        ADD_FAILURE() << "signed without a key";
    } catch (const EvlxSignatureException& failure) {
        EXPECT_EQ(failure.Message(),
                  "Invalid key: " + ContainerOf(other) + ". Check your certified information.");
    }
}

// The certificate set last goes into each signature, both when the certificate is repeated and
// when switching back to the first.
TEST_F(XmlSignerTest, EverySignatureCarriesTheCertificateTheStoreReturnsForIt) {
    const TestCertificate other = MakeTestCertificate();
    AddToStore(kMemoryStore, other);
    // The same certificate twice, another one, then the first again.
    const TestCertificate* const signings[] = {certificate_, certificate_, &other, certificate_};
    for (const TestCertificate* signing : signings) {
        signer_.SetCertificateData(signing->certificateBase64);
        signer_.SetRSAKey(ContainerOf(*signing));
        std::string xml = UnsignedNote();
        signer_.SignXML(xml);
        EXPECT_EQ(ElementText(xml, "X509Certificate"), signing->certificateBase64);
        EXPECT_NO_THROW(VerificaAssinaturaXml(xml, kBinding));
    }
}

TEST_F(XmlSignerTest, SignFileWritesOneVerifiableLine) {
    TemporaryFolder folder;
    const std::string file = folder.Write("nota.xml", UnsignedNote());
    signer_.SignFile(file);
    const std::string written = ReadFile(file);
    // The only line break left is the final CR LF, so the signed file is one line plus its ending.
    EXPECT_EQ(written.find_first_of("\r\n"), written.size() - 2);
    EXPECT_NO_THROW(VerificaAssinaturaXml(written, kBinding));
    EXPECT_NE(written.find("Calçados São João"), std::string::npos);

    try {
        signer_.SignFile(folder.Path() + "falta.xml");
        ADD_FAILURE();
    } catch (const EvlxSignatureException& failure) {
        EXPECT_EQ(failure.Message(), "Cannot find the file: " + folder.Path() + "falta.xml.");
    }
}

TEST(XmlSignerRoutinesTest, CleanTextBlanksControlsAndLatin1) {
    // Three control characters in a row become one space, while ç and ã each become their own
    // space and € is kept.
    EXPECT_EQ(TvlxXmlSigner::CleanText("a\r\n\tb"), "a b");
    EXPECT_EQ(TvlxXmlSigner::CleanText("ação€"), "a  o€");
}

// X509Data entries whose certificate matches the signer's, ignoring whitespace ("AB CD\n" against
// "ABCD"), are kept once. Foreign ones go when the own one is present, a lone foreign one stays,
// and one without a certificate stays.
TEST(XmlSignerRoutinesTest, RemovalKeepsTheSignersCertificate) {
    struct Case {
        const char* what;
        std::string keyInfo;
        std::string expected;
    };
    const std::string own = "<X509Data><X509Certificate>AB CD\n</X509Certificate></X509Data>";
    const std::string foreign = "<X509Data><X509Certificate>EEEE</X509Certificate></X509Data>";
    const std::string bare = "<X509Data><X509SubjectName>CN=X</X509SubjectName></X509Data>";
    const std::vector<Case> cases = {
        {"a single foreign X509Data stays", foreign, foreign},
        {"a duplicate of the own certificate goes", own + own, own},
        {"a foreign one among several goes", foreign + own + foreign, own},
        {"one without a certificate stays", bare + foreign + own, bare + own},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TvlxXPath document;
        document.SetXml("<KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + test.keyInfo +
                        "</KeyInfo>");
        RemoveExtraX509DataFrom(document.DocumentElement().Raw(), "ABCD");
        // GetXml ends the text with CR LF after the root element.
        EXPECT_EQ(document.GetXml(), "<KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                                         test.expected + "</KeyInfo>\r\n");
    }
}

}  // namespace
}  // namespace trevolan::testing
