/*
 * Tests AssinarNota, which signs each NFe of a batch separately and returns the signed notes
 * joined, and LimparXmlAssinado, which tidies signed text. The signing test splits the result back
 * into notes and checks each signature with VerificaAssinaturaXml. When the xmlsec1 program is
 * installed, it also checks each note against the test CA. Further tests pin the refusals for an
 * empty or oversized batch and for a contingency justification on a normal note.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/tag_value.h"
#include "nfe/operations_fixture.h"

namespace trevolan::testing {
namespace {

constexpr std::string_view kBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";

// The NFe elements of a text, in order.
std::vector<std::string> Notes(const std::string& text) {
    std::vector<std::string> notes;
    for (std::size_t start = text.find("<NFe "); start != std::string::npos;
         start = text.find("<NFe ", start + 1)) {
        const std::size_t end = text.find("</NFe>", start);
        if (end == std::string::npos) break;
        notes.push_back(text.substr(start, end + 6 - start));
    }
    return notes;
}

// Fixture note with accented texts and the given number, without protocol or declaration, returned
// as XML still to be signed.
std::string Unsigned(const std::string& nNF) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    options.accentedTexts = true;
    options.nNF = nNF;
    return MakeSignedNFe(options).xml;
}

using SignNotesTest = OperationsTest;

TEST_F(SignNotesTest, EachNoteIsSignedInItsOwnNFeAndTheNotesAreJoined) {
    const std::string batch = "<lote>" + Unsigned("101") + Unsigned("102") + "</lote>";
    const std::string signedNotes = nfe_->AssinarNota(batch);

    const std::vector<std::string> notes = Notes(signedNotes);
    ASSERT_EQ(notes.size(), 2u) << signedNotes;
    // Joined, the notes equal the whole result, so the lote wrapper and anything between the notes
    // are gone.
    EXPECT_EQ(notes[0] + notes[1], signedNotes) << "joined without separator";
    EXPECT_EQ(signedNotes.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(signedNotes.find("<?xml"), std::string::npos);

    TemporaryFolder folder;
    const std::string trusted = folder.Write("ca.pem", SharedWebServicePki().ca.certificatePem);
    // The xmlsec1 checks are skipped, not failed, when the program cannot be run.
    const bool xmlsecInstalled = RunProgram({"xmlsec1", "--version"}).has_value();
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const std::string& note = notes[index];
        EXPECT_NE(note.find("<nNF>10" + std::to_string(index + 1) + "</nNF>"), std::string::npos);
        // Signature elements carry no ds: prefix.
        EXPECT_EQ(note.find("<ds:"), std::string::npos);
        EXPECT_NO_THROW(VerificaAssinaturaXml(note, kBinding)) << note;
        const std::string signatureValue = ExtraiValorTag("SignatureValue", note);
        // The signature value holds no blank, tab or line break.
        EXPECT_EQ(signatureValue.find_first_of(" \r\n\t"), std::string::npos);
        EXPECT_EQ(ExtraiValorTag("X509Certificate", note),
                  SharedWebServicePki().client.certificateBase64);
        if (!xmlsecInstalled) continue;
        const std::string file = folder.Write("nota" + std::to_string(index) + ".xml", note);
        // xmlsec1 is told that the Id attribute of infNFe in the NFe namespace is an id, so the
        // same-document reference resolves, and only the test CA is trusted.
        EXPECT_TRUE(RunProgram({"xmlsec1", "--verify", "--enabled-reference-uris", "same-doc",
                                "--id-attr:Id", "http://www.portalfiscal.inf.br/nfe:infNFe",
                                "--trusted-pem", trusted, file})
                        .has_value())
            << "xmlsec1 refused note " << index;
    }
    // Accents go before signing.
    EXPECT_EQ(signedNotes.find("ã"), std::string::npos);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(SignNotesTest, BatchesOutsideOneToFiftyNotesAreRefusedBeforeSigning) {
    std::string many;
    const std::string note = Unsigned("1");
    // 51 copies of one note is one over the limit named in the message.
    for (int count = 0; count < 51; ++count) many += note;
    EXPECT_EQ(MessageOf<EvlxNFeMaxSizeException>([&] { nfe_->AssinarNota(many); }),
              "O Lote não pode possuir mais de 50 notas.");
    // A batch without any NFe element gets a different message.
    EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->AssinarNota("<lote/>"); }),
              "Não foi possível encontrar notas fiscais no arquivo");
}

TEST_F(SignNotesTest, ANoteAgainstTheContingencyRulesIsRefused) {
    std::string contingency = Unsigned("7");
    // Replacing zero characters inserts the xJust just before </ide> in a note with normal
    // emission.
    contingency.replace(contingency.find("</ide>"), 0, "<xJust>Sem sinal da internet</xJust>");
    EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->AssinarNota(contingency); }),
              "556 - Rejeição: Justificativa de entrada em contingência não deve ser informada "
              "para tipo de emissão normal");
}

TEST(LimparXmlAssinadoTest, CompactsSignatureTextsAndRemovesDeclarationAndLineBreaks) {
    auto nfe = TvlxCustomGov::Create<TvlxNFe>();
    // Trace: only the leading declaration and each CR LF pair go, while the lone \n and the inner
    // declaration stay. Pairs of spaces drop left to right, so two spaces vanish, three leave one
    // and four vanish: "AB  CD   EF    G" becomes "ABCD EFG", and "x  y" becomes "xy".
    std::string xml =
        "<?xml version=\"1.0\"?>\r\n<a><SignatureValue>AB  CD   EF    G</SignatureValue>\r\n"
        "<KeyInfo>x  y</KeyInfo><sv>ab  cd   ef    g</sv>\n<?xml version=\"1.0\"?></a>\r\n";
    nfe->LimparXmlAssinado(xml);
    // The compacted text replaces the original wherever it occurs, in any letter case.
    EXPECT_EQ(xml,
              "<a><SignatureValue>ABCD EFG</SignatureValue><KeyInfo>xy</KeyInfo>"
              "<sv>ABCD EFG</sv>\n<?xml version=\"1.0\"?></a>");
}

}  // namespace
}  // namespace trevolan::testing
