/*
 * Tests of the NFe component's checks on a batch before it is sent: the size limit, the count of
 * notes, finding the signature, building the send request, and writing the index files that tie
 * each key and receipt to its send log. Every test uses the ComponentFolderTest fixture under the
 * BatchesTest alias, so nfe_ and the folder helpers LogFolder, RecipientFolder and ProgramFolder
 * come from that fixture. MessageOf checks each failure by both its exception type and its exact
 * text, so any change to a message in the component breaks these tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nfe/component_folder.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/schema_validator.h"
#include "platform/file_io.h"

namespace trevolan::testing {
namespace {

using BatchesTest = ComponentFolderTest;

// Builds a batch of count identical minimal notes, each an NFe element whose infNFe Id is "NFe"
// followed by 44 ones. A count of 0 gives an empty string. The tests use it to probe the note
// limits at 1, 50 and 51.
std::string NotesOfCount(int count) {
    std::string batch;
    for (int i = 0; i < count; ++i)
        batch +=
            "<NFe><infNFe Id=\"NFe" + std::string(44, '1') + "\" versao=\"2.00\"></infNFe></NFe>";
    return batch;
}

// The limit is counted in characters, divided by 1000 to give KB, and written with a decimal comma
// and no trailing zeros. So 500000 characters pass, 500001 read as 500,001 KB against the default
// 500, and 1500 read as 1,5 KB against a limit of 1.
TEST_F(BatchesTest, SizeLimitCountsCharactersAndShowsTheSizeWithADecimalComma) {
    EXPECT_NO_THROW(nfe_->ValidarTamanhoArquivoEnvio(std::string(500000, 'a')));
    // An accented letter is one character, whatever its bytes.
    EXPECT_NO_THROW(nfe_->ValidarTamanhoArquivoEnvio(std::string(499999, 'a') + "ç"));
    EXPECT_EQ(MessageOf<EvlxNFeMaxSizeException>(
                  [&] { nfe_->ValidarTamanhoArquivoEnvio(std::string(500001, 'a')); }),
              "O Lote de NFes possui 500,001 KB ultrapassando o limite de 500 KB.");
    // The limit given here is in the same KB units the message prints, so 1500 characters exceed a
    // limit of 1.
    nfe_->SetMaxSizeLoteEnvio(1);
    EXPECT_EQ(MessageOf<EvlxNFeMaxSizeException>(
                  [&] { nfe_->ValidarTamanhoArquivoEnvio(std::string(1500, 'a')); }),
              "O Lote de NFes possui 1,5 KB ultrapassando o limite de 1 KB.");
}

// Both 1 and 50 notes pass, and 51 raise EvlxNFeMaxSizeException. A text whose only note is a bare
// <NFe/> with no infNFe counts as no notes, which raises the plainer EvlxNFeException instead.
TEST_F(BatchesTest, NoteCountMustBeOneToFifty) {
    EXPECT_NO_THROW(nfe_->ValidarQtdeNotas(NotesOfCount(1)));
    EXPECT_NO_THROW(nfe_->ValidarQtdeNotas(NotesOfCount(50)));
    EXPECT_EQ(MessageOf<EvlxNFeMaxSizeException>([&] { nfe_->ValidarQtdeNotas(NotesOfCount(51)); }),
              "O Lote não pode possuir mais de 50 notas.");
    EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->ValidarQtdeNotas("<NFe/>"); }),
              "Não foi possível encontrar notas fiscais no arquivo");
}

// A text is signed only if it holds the exact start tag <Signature xmlns="...xmldsig#"> with
// double quotes, anywhere in the text. A namespace prefix, an attribute before or after xmlns,
// single quotes, or no tag at all make it unsigned.
TEST_F(BatchesTest, OnlyTheUnprefixedSignatureStartTagCounts) {
    const struct {
        const char* text;
        // When false, ChecarAssinatura must raise EvlxSignatureException with the fixed message,
        // and the case text is printed on failure.
        bool signed_;
    } cases[] = {
        {"<NFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/>", true},
        {"<NFe/><NFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">", true},
        {"<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">", false},
        {"<Signature Id=\"a\" xmlns=\"http://www.w3.org/2000/09/xmldsig#\">", false},
        {"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"a\">", false},
        {"<Signature xmlns='http://www.w3.org/2000/09/xmldsig#'>", false},
        {"<NFe/>", false},
    };
    for (const auto& c : cases) {
        if (c.signed_)
            EXPECT_NO_THROW(nfe_->ChecarAssinatura(c.text)) << c.text;
        else
            EXPECT_EQ(MessageOf<EvlxSignatureException>([&] { nfe_->ChecarAssinatura(c.text); }),
                      "A nota não possui assinatura")
                << c.text;
    }
}

// With schema checking on, a signed note that holds accented text passes every check in
// ValidarLoteParaEnvio. The request still carries the note exactly as it was given.
TEST_F(BatchesTest, RequestKeepsTheNotesAsGivenAndTheChecksRunWithoutAccents) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    options.accentedTexts = true;
    const NFeFixture note = MakeSignedNFe(options);
    nfe_->SetValidarEsquemaAntesEnvio(true);

    // The batch number goes into idLote, and the note follows directly after it before the closing
    // enviNFe tag, with nothing in between.
    const std::string request = nfe_->ValidarLoteParaEnvio("7", note.xml);
    EXPECT_EQ(request,
              "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
              "<idLote>7</idLote>" +
                  note.xml + "</enviNFe>");
    // The batch number is text of the request, whatever it holds.
    nfe_->SetValidarEsquemaAntesEnvio(false);
    // Markup in the batch number comes out as escaped text inside idLote, so it cannot close the
    // element early. Schema checking is off for this one call only and is turned back on straight
    // after.
    EXPECT_NE(nfe_->ValidarLoteParaEnvio("7</idLote><x>", note.xml)
                  .find("<idLote>7&lt;/idLote&gt;&lt;x&gt;</idLote>"),
              std::string::npos);
    nfe_->SetValidarEsquemaAntesEnvio(true);

    // All three checks run inside ValidarLoteParaEnvio. An accented batch number raises
    // EvlxNFeCheckParams naming the number, an unsigned note raises EvlxSignatureException, and a
    // limit of 1 KB raises EvlxNFeMaxSizeException.
    EXPECT_EQ(
        MessageOf<EvlxNFeCheckParams>([&] { nfe_->ValidarLoteParaEnvio("Lote nº 7", note.xml); }),
        "Numero do Lote não pode conter acento: Lote nº 7");
    EXPECT_THROW(nfe_->ValidarLoteParaEnvio("7", "<NFe/>"), EvlxSignatureException);
    nfe_->SetMaxSizeLoteEnvio(1);
    EXPECT_THROW(nfe_->ValidarLoteParaEnvio("7", note.xml), EvlxNFeMaxSizeException);
}

TEST_F(BatchesTest, AnInvalidRequestStopsWithEveryErrorKept) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    std::string note = MakeSignedNFe(options).xml;
    // "<mod>55</mod>" is 13 characters and "<CFOP>6102</CFOP>" is 17, so each replace swaps out
    // exactly the old element. This gives two separate schema errors.
    note.replace(note.find("<mod>55</mod>"), 13, "<mod>99</mod>");
    note.replace(note.find("<CFOP>6102</CFOP>"), 17, "<CFOP>XX</CFOP>");
    nfe_->SetValidarEsquemaAntesEnvio(true);
    try {
        nfe_->ValidarLoteParaEnvio("7", note);
        FAIL() << "no exception";
    } catch (const SchemaValidationError& failure) {
        // The thrown error's message must contain the first error kept, and GetErrosValidador must
        // hold every error, at least two.
        EXPECT_GE(nfe_->GetErrosValidador().Count(), 2u);
        EXPECT_NE(std::string(failure.Message()).find(nfe_->GetErrosValidador()[0]),
                  std::string::npos);
    }
}

// GravarIndicesLote reads the logged request and writes one file per note key into
// RecipientFolder, named by that key. GravarIndiceEnvio writes the same kind of file for a receipt
// number. Each file holds one line, env-lot= followed by the log name and CRLF.
TEST_F(BatchesTest, PendingWorkFilesTieEachKeyAndReceiptToTheSendLog) {
    const std::string key1 = "35110911222333000181550010000012341098128036";
    const std::string key2 = "35110911222333000181550010000012351098128031";
    const std::string log = "2011-09-16-10-00-00-1-7-env-lot.xml";
    WriteFileAtomically(LogFolder() + log,
                        "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
                        "<idLote>7</idLote><NFe><infNFe Id=\"NFe" +
                            key1 + "\" versao=\"2.00\"/></NFe><NFe><infNFe Id=\"NFe" + key2 +
                            "\" versao=\"2.00\"/></NFe></enviNFe>");
    nfe_->GravarIndicesLote(log);
    nfe_->GravarIndiceEnvio("351000000012345", log);
    // The receipt 351000000012345 has 15 digits. The refused numbers below are one digit short,
    // contain a letter, climb out of the folder, or are empty.
    for (const std::string& number : {key1, key2, std::string("351000000012345")})
        EXPECT_EQ(ReadFile(RecipientFolder() + number), "env-lot=" + log + "\r\n") << number;

    // Numbers name files: only digits of a receipt or key may do that.
    for (const char* bad : {"../../passwd", "35100000001234", "3510000000123x5", ""})
        EXPECT_THROW(nfe_->GravarIndiceEnvio(bad, log), EvlxNFeXmlDestinatario) << bad;
    // The number that climbs out of the folder left no file in the program folder, so the refusal
    // comes before anything is written.
    EXPECT_FALSE(std::filesystem::exists(ProgramFolder() + "passwd"));
}

TEST_F(BatchesTest, BatchVersionComesFromTheRequestTemplate) {
    EXPECT_EQ(nfe_->GetVersaoTemplateLote(), "2.00");
    WriteFileAtomically(ProgramFolder() + "Templates/vm40/SP/pedido_enviarnota.xml",
                        "<enviNFe><idLote>%s</idLote>%s%s</enviNFe>");
    EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->GetVersaoTemplateLote(); }),
              "Não foi encontrado o atributo \"versao\" no template: pedido_enviarnota.xml");
    WriteFileAtomically(ProgramFolder() + "Templates/vm40/SP/pedido_enviarnota.xml",
                        "<enviNFe versao=\"2.00");
    EXPECT_EQ(nfe_->GetVersaoTemplateLote(), "");
}

}  // namespace
}  // namespace trevolan::testing
