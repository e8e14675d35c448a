#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/tag_value.h"

namespace trevolan {
namespace {

using testing::MakeSignedNFe;
using testing::NFeFixture;
using testing::NFeFixtureOptions;
using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::TemporaryFolder;

// The binding the NF-e component passes, in single quotes.
constexpr const char* kBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";

constexpr const char* kDigestMismatch =
    "O DigestValue da assinatura digital não confere com o conteúdo assinado.";
constexpr const char* kSignatureMismatch =
    "O SignatureValue da assinatura digital não confere com o conteúdo assinado.";
constexpr const char* kNoSignature = "Assinatura digital não encontrada no XML.";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    const auto end = text.find(close, start);
    return text.substr(start, end + close.size() - start);
}

// Verification failures are NF-e exceptions: they write the exception log, so it goes to a
// folder of the test's own.
class SignatureVerifierTest : public ::testing::Test {
protected:
    // The reason of the failure, or "" when the text verifies.
    static std::string Failure(const std::string& xml, const char* binding = kBinding) {
        try {
            VerificaAssinaturaXml(xml, binding);
            return "";
        } catch (const EvlxNFeValidadeAssinatura& failure) {
            return failure.Message();
        }
    }

    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

TEST_F(SignatureVerifierTest, FixtureNotesVerify) {
    NFeFixtureOptions v110;
    v110.version = testing::NFeLayoutVersion::V110;
    NFeFixtureOptions versaoFirst;
    versaoFirst.attributeOrder = testing::NFeAttributeOrder::VersaoFirst;
    NFeFixtureOptions bare;
    bare.withProtocol = false;
    bare.withDeclaration = false;
    NFeFixtureOptions accented;
    accented.accentedTexts = true;
    accented.itemCount = 3;
    for (const auto& options : {NFeFixtureOptions{}, v110, versaoFirst, bare, accented})
        EXPECT_EQ(Failure(MakeSignedNFe(options).xml), "");
}

TEST_F(SignatureVerifierTest, AReindentedCopyOfACompactNoteStillVerifies) {
    const std::string compact = MakeSignedNFe().xml;
    // Line breaks and indentation between tags only, never inside an element's own text.
    std::string indented = std::regex_replace(compact, std::regex(">(<[^/])"), ">\n    $1");
    indented = std::regex_replace(indented, std::regex("(</[^>]+>)(</)"), "$1\n$2");
    ASSERT_NE(indented, compact);
    EXPECT_EQ(Failure(indented), "");
}

TEST_F(SignatureVerifierTest, TamperingIsDetected) {
    const NFeFixture note = MakeSignedNFe();
    const std::string signatureValue = Between(note.xml, "<SignatureValue>", "</SignatureValue>");
    std::string changedValue = signatureValue;
    char& middle = changedValue[changedValue.size() / 2];
    middle = middle == 'A' ? 'B' : 'A';

    struct Case {
        const char* what;
        std::string xml;
        std::string reason;
    } const cases[] = {
        {"one character of infNFe", Replaced(note.xml, "<nNF>1234</nNF>", "<nNF>1235</nNF>"),
         kDigestMismatch},
        {"an attribute of infNFe", Replaced(note.xml, "<infNFe Id", "<infNFe Id2=\"\" Id"),
         kDigestMismatch},
        {"the DigestValue",
         Replaced(note.xml, "<DigestValue>" + note.digestValue,
                  "<DigestValue>" + std::string("A") + note.digestValue.substr(1)),
         kDigestMismatch},
        {"the SignatureValue", Replaced(note.xml, signatureValue, changedValue),
         kSignatureMismatch},
        {"no Signature", Replaced(note.xml, Between(note.xml, "<Signature", "</Signature>"), ""),
         kNoSignature},
    };
    for (const auto& c : cases) EXPECT_EQ(Failure(c.xml), c.reason) << c.what;
}

TEST_F(SignatureVerifierTest, ASignatureOverOtherContentCannotStandInForTheNote) {
    const NFeFixture note = MakeSignedNFe();
    const std::string original = Between(note.xml, "<infNFe", "</infNFe>");
    const std::string forged = Replaced(original, "<nNF>1234</nNF>", "<nNF>9999</nNF>");

    // The signed original moved beside the NFe, a forged note under the old Id in its place.
    const std::string moved = Replaced(
        Replaced(note.xml, original, Replaced(forged, note.id, note.id + "X")), "<protNFe",
        Replaced(original, "<infNFe", "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"") +
            "<protNFe");
    const std::string movedReason = Failure(moved);
    EXPECT_NE(movedReason.find("não aponta para o elemento assinado"), std::string::npos)
        << movedReason;

    // The signed original kept inside the signature's Object.
    const std::string inObject =
        Replaced(Replaced(note.xml, original, Replaced(forged, note.id, note.id + "X")),
                 "</KeyInfo>", "</KeyInfo><Object>" + original + "</Object>");
    EXPECT_NE(Failure(inObject).find("não aponta para o elemento assinado"), std::string::npos);

    // Two elements under the same Id.
    const std::string duplicated =
        Replaced(note.xml, "<protNFe", "<infNFe Id=\"" + note.id + "\"/><protNFe");
    EXPECT_NE(Failure(duplicated).find("aparece mais de uma vez"), std::string::npos)
        << Failure(duplicated);
}

TEST_F(SignatureVerifierTest, OnlySameDocumentReferencesToTheNote) {
    const NFeFixture note = MakeSignedNFe();
    const std::string reference = Between(note.xml, "<Reference", "</Reference>");
    EXPECT_EQ(Failure(Replaced(note.xml, reference, reference + reference)),
              "A assinatura digital deve ter uma única referência.");
    for (const std::string uri : {"", "#", "http://127.0.0.1/nota.xml", "#xpointer(/)", "#NFe0"}) {
        const std::string reason =
            Failure(Replaced(note.xml, "URI=\"#" + note.id + "\"", "URI=\"" + uri + "\""));
        EXPECT_NE(reason.find("não aponta para o elemento assinado"), std::string::npos)
            << uri << ": " << reason;
    }
}

TEST_F(SignatureVerifierTest, UnusableInputIsReportedAsASignatureFailure) {
    const NFeFixture note = MakeSignedNFe();
    EXPECT_EQ(Failure(note.xml.substr(0, note.xml.size() / 2)).rfind("could not load xml", 0), 0u);
    // The binding decides where the Signature is looked for.
    EXPECT_EQ(Failure(note.xml, "xmlns:na='urn:other'"), kNoSignature);
    EXPECT_NE(Failure(note.xml, "xmlns:ds='http://www.w3.org/2000/09/xmldsig#'"), "");
    // Without the certificate there is no key to verify with.
    const std::string withoutCertificate =
        Replaced(note.xml, Between(note.xml, "<KeyInfo>", "</KeyInfo>"), "");
    EXPECT_EQ(
        Failure(withoutCertificate).rfind("Não foi possível verificar a assinatura digital", 0), 0u)
        << Failure(withoutCertificate);
}

// Canonicalisation refuses a relative namespace name; libxml2 tells its handlers so, and nothing
// of it may reach standard error.
TEST_F(SignatureVerifierTest, ACanonicalisationFailureIsToldInTheMessageOnly) {
    const NFeFixture note = MakeSignedNFe();
    const std::string relative = Replaced(note.xml, "<infNFe ", "<infNFe xmlns:r=\"relativo\" ");
    ::testing::internal::CaptureStderr();
    const std::string reason = Failure(relative);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reason.rfind("Não foi possível verificar a assinatura digital: ", 0), 0u) << reason;
    EXPECT_NE(reason.find("xmlC14NExecute"), std::string::npos) << reason;
}

TEST_F(SignatureVerifierTest, AFailureIsLogged) {
    const NFeFixture note = MakeSignedNFe();
    Failure(Replaced(note.xml, "<nNF>1234</nNF>", "<nNF>1235</nNF>"));
    const std::string log = ReadFile(folder_.Path() + "nfe_exception.log");
    EXPECT_NE(log.find(std::string("EvlxNFeValidadeAssinatura : ") + kDigestMismatch),
              std::string::npos)
        << log;
}

// A damaged one-line file quotes only the start of its line, in the message and in the log.
TEST_F(SignatureVerifierTest, AnUnreadableLongLineIsQuotedShortInTheLog) {
    const std::string line = "<NFe>" + std::string(1000000, 'x') + "</nfeProc>";
    EXPECT_EQ(Failure(line),
              "could not load xml Opening and ending tag mismatch: NFe line 1 and "
              "nfeProc [" +
                  line.substr(0, 200) + "]");
    const std::string log = ReadFile(folder_.Path() + "nfe_exception.log");
    EXPECT_NE(log.find(line.substr(0, 200) + "]"), std::string::npos);
    EXPECT_LT(log.size(), 1000u);
}

TEST_F(SignatureVerifierTest, PublishedSamplesAreRefused) {
    // Their publishers anonymised them after signing (keys, certificates, contents), so none of
    // them verifies any more; each is refused with a reason.
    const std::string samples = testing::SharedSamplesFolder();
    if (samples.empty()) GTEST_SKIP() << "sample invoices not found beside the repository";
    for (const char* name : {"nfe200-portrait.xml", "nfe310-homologation.xml", "nfe400-1item.xml",
                             "nfe400-41items.xml"}) {
        const std::string reason = Failure(ReadFile(samples + name));
        EXPECT_NE(reason, "") << name;
        EXPECT_NE(reason, kNoSignature) << name;
    }
}

TEST(DigestConfereTest, ComparesTheNoteWithItsProtocol) {
    const NFeFixture note = MakeSignedNFe();
    // The protocol's infProt carries an Id, so the text taken for it is a chunk from the start of
    // the document; the digVal inside it is what counts.
    const std::string protocol = ExtraiValorTag("infProt", note.xml);
    EXPECT_TRUE(DigestConfere(note.xml, protocol));
    EXPECT_TRUE(DigestConfere(note.xml, "<digVal>" + note.digestValue + "</digVal>"));
    EXPECT_FALSE(DigestConfere(note.xml, "<digVal>" + note.digestValue + "x</digVal>"));
    EXPECT_FALSE(DigestConfere(note.xml, "<infProt/>"));
    // No digest in the note is no match, even against a protocol without one.
    EXPECT_FALSE(DigestConfere("<NFe/>", "<protNFe/>"));
    EXPECT_FALSE(DigestConfere("<DigestValue></DigestValue>", "<digVal></digVal>"));
}

}  // namespace
}  // namespace trevolan
