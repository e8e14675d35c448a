/*
 * Tests two builders of files for the recipient of a note. TvlxNFeXmlDestinatario takes a 15-digit
 * receipt or a 44-digit key that has a pending file in the recipient folder. That file names the
 * batch log; the builder finds each signed note in the batch log and its protocol in the query
 * log, compares digests, and fills the template. It writes <key>-nfe.xml, reports the path through
 * its event and deletes the pending file. TvlxNFeXmlCancelamentoDestinatario checks a cancellation
 * request log against the key and against its answer log, then fills a two-slot template with both
 * logs. AjustarAtributosInfNFe is checked on its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_xml_cancelamento_destinatario.h"
#include "foundation/nfe/nfe_xml_destinatario.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/nfe_log_texts.h"

namespace trevolan {
namespace {

using testing::ElementoNFe;
using testing::LogConsultaNota;
using testing::LogConsultaRecibo;
using testing::LogEnvioLote;
using testing::NFeAttributeOrder;
using testing::NFeFixture;
using testing::NotaAssinada;
using testing::ProgramFolderOverride;
using testing::Protocolo;
using testing::ReadFile;
using testing::TemporaryFolder;

// Prefix binding handed to VerificaAssinaturaXml for each written note.
constexpr const char* kDsigBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";
// The first %s takes the signed note and the second the protocol content; the written file must
// show both with CRLF line ends.
constexpr const char* kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">\n"
    "%s\n<protNFe versao=\"2.00\">%s</protNFe>\n</nfeProc>";
// Receipt numbers are 15 digits long, against 44 for a key; these are the only two lengths the
// builder accepts.
constexpr const char* kRecibo = "351000000012345";

// True only when every '\n' follows a '\r' and the text ends in CRLF, so one bare line feed
// anywhere, or a missing final line break, gives false.
bool EveryLineEndsWithCrLf(const std::string& text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        // A line feed at the very start has nothing before it and counts as bare.
        if (at == 0 || text[at - 1] != '\r') return false;
    }
    return text.ends_with("\r\n");
}

// The program folder holds the log folder and the recipient folder, both named the way a
// Windows configuration names them.
class NFeXmlDestinatarioTest : public ::testing::Test {
protected:
    // Both folder settings use backslashes and are relative to the program folder, so the builder
    // must resolve them against the temporary folder; the hook records every name the builder
    // reports, in order.
    NFeXmlDestinatarioTest() {
        std::filesystem::create_directory(folder_.Path() + "Log");
        std::filesystem::create_directory(Destino());
        builder_.SetDiretorioLog("Log\\");
        builder_.SetDiretorioXmlDestinatario("XmlDestinatario\\");
        builder_.SetTemplate(kTemplate);
        builder_.SetOnXmlDestinatario([this](const std::string& name) { events_.push_back(name); });
    }

    std::string Destino() const { return folder_.Path() + "XmlDestinatario/"; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Destino() + name); }
    // A pending distribution of a key or receipt, sent in the batch log lote-env.xml.
    void Pendencia(const std::string& numero, const std::vector<std::string>& notas) const {
        // The pending file's single env-lot line names the batch log, which must be in the Log
        // folder.
        folder_.Write("Log/lote-env.xml", LogEnvioLote(notas));
        folder_.Write("XmlDestinatario/" + numero, "env-lot=lote-env.xml\r\n");
    }

    // Declaration order makes the builder come after the program folder is redirected.
    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
    TvlxNFeXmlDestinatario builder_;
    std::vector<std::string> events_;
};

TEST_F(NFeXmlDestinatarioTest, KeyGivesTheSignedNoteWithItsProtocol) {
    // Accented letters and versao before Id must reach the recipient as signed.
    struct Case {
        bool accented;
        NFeAttributeOrder order;
    };
    for (const Case testCase :
         {Case{false, NFeAttributeOrder::IdFirst}, Case{true, NFeAttributeOrder::IdFirst},
          Case{false, NFeAttributeOrder::VersaoFirst}}) {
        // The builder lives across rounds, so events from an earlier round are dropped.
        events_.clear();
        const NFeFixture nota = NotaAssinada("3001", testCase.accented, testCase.order);
        Pendencia(nota.accessKey, {nota.xml});
        // A receipt digest equal to the note's is what lets the note file be written.
        builder_.SetLogConsRec(LogConsultaRecibo({{nota.accessKey, nota.digestValue}}));

        builder_.GerarXmlDestinatario(nota.accessKey);

        // Success writes <key>-nfe.xml, reports its full path once and removes the pending file.
        const std::string arquivo = Destino() + nota.accessKey + "-nfe.xml";
        EXPECT_EQ(events_, std::vector<std::string>{arquivo});
        EXPECT_FALSE(Exists(nota.accessKey));
        const std::string texto = ReadFile(arquivo);
        EXPECT_TRUE(texto.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<nfeProc "));
        EXPECT_TRUE(EveryLineEndsWithCrLf(texto));
        // The note must appear byte for byte between line breaks, followed by the protocol element
        // in the form the builder writes, two spaces before Id included.
        EXPECT_NE(texto.find("\r\n" + nota.xml + "\r\n<protNFe versao=\"2.00\"><infProt  Id="),
                  std::string::npos)
            << texto;
        // The signature must still verify over the written file, which holds only if nothing
        // inside the note changed.
        EXPECT_NO_THROW(VerificaAssinaturaXml(texto, kDsigBinding));
    }
}

// Digests that differ produce Erro-<key> holding one CRLF-ended line with both values. That file
// is reported and returned by GetSalvarComo, no note file is written, and the pending file is
// removed as well.
TEST_F(NFeXmlDestinatarioTest, DigestMismatchIsWrittenToAnErrorFile) {
    const NFeFixture nota = NotaAssinada("3002");
    Pendencia(nota.accessKey, {nota.xml});
    builder_.SetLogConsRec(LogConsultaRecibo({{nota.accessKey, "outro="}}));

    builder_.GerarXmlDestinatario(nota.accessKey);

    const std::string arquivo = Destino() + "Erro-" + nota.accessKey;
    EXPECT_EQ(events_, std::vector<std::string>{arquivo});
    EXPECT_EQ(builder_.GetSalvarComo(), arquivo);
    EXPECT_EQ(ReadFile(arquivo), "O digVal encontrado no Xml de Envio " + nota.digestValue +
                                     " difere do digVal de processamento outro=\r\n");
    EXPECT_FALSE(Exists(nota.accessKey + "-nfe.xml"));
    EXPECT_FALSE(Exists(nota.accessKey));
}

// Driven by setters and the argument-free call, the builder uses the note query log. Status 110
// gives an empty result and writes nothing. Status 100 rebuilds the protocol from its elements and
// returns the text. The event then carries the SalvarComo name exactly as set, backslash included.
TEST_F(NFeXmlDestinatarioTest, NoteQueryProtocolIsRebuiltOnlyWhenAuthorised) {
    const NFeFixture nota = NotaAssinada("3003");
    builder_.SetLogEnvio(LogEnvioLote({nota.xml}));
    builder_.SetChaveNFe(nota.accessKey);
    builder_.SetSalvarComo("XmlDestinatario\\nota.xml");
    folder_.Write("XmlDestinatario/" + nota.accessKey, "env-lot=lote-env.xml\r\n");

    builder_.SetLogConsChave(LogConsultaNota({{nota.accessKey, nota.digestValue, "110"}}));
    EXPECT_EQ(builder_.GerarXmlDestinatario(), "");
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(Exists("nota.xml"));
    // After the refused status the pending file is still there.
    EXPECT_TRUE(Exists(nota.accessKey));

    builder_.SetLogConsChave(LogConsultaNota({{nota.accessKey, nota.digestValue, "100"}}));
    const std::string texto = builder_.GerarXmlDestinatario();
    EXPECT_NE(texto.find("<protNFe versao=\"2.00\"><infProt><tpAmb>2</tpAmb><verAplic>"),
              std::string::npos)
        << texto;
    EXPECT_EQ(events_, std::vector<std::string>{"XmlDestinatario\\nota.xml"});
    EXPECT_TRUE(Exists("nota.xml"));
    EXPECT_FALSE(Exists(nota.accessKey));
}

// Of the three notes in the receipt, the one with status 110 is skipped, the others are written
// and reported in the receipt's order, and only then is the receipt's pending file removed.
TEST_F(NFeXmlDestinatarioTest, ReceiptGivesEveryAuthorisedNoteThenItsPendingFileGoes) {
    const NFeFixture primeira = NotaAssinada("4001");
    const NFeFixture segunda = NotaAssinada("4002");
    const NFeFixture terceira = NotaAssinada("4003");
    Pendencia(kRecibo, {primeira.xml, segunda.xml, terceira.xml});
    builder_.SetLogConsRec(LogConsultaRecibo({{primeira.accessKey, primeira.digestValue},
                                              {segunda.accessKey, segunda.digestValue, "110"},
                                              {terceira.accessKey, terceira.digestValue}}));

    builder_.GerarXmlDestinatario(kRecibo);

    EXPECT_EQ(events_, (std::vector<std::string>{Destino() + primeira.accessKey + "-nfe.xml",
                                                 Destino() + terceira.accessKey + "-nfe.xml"}));
    EXPECT_FALSE(Exists(segunda.accessKey + "-nfe.xml"));
    EXPECT_FALSE(Exists(kRecibo));
}

TEST_F(NFeXmlDestinatarioTest, OnlyDigitsOfReceiptOrKeyLengthNameFiles) {
    const std::string key(44, '1');
    // Rejected: 20 digits, a letter, a 44-character path, the empty text, and 15 digits plus a
    // space; the message quotes the number as given.
    for (const std::string& numero :
         {std::string(20, '1'), std::string("35100000001234X"), "../../" + key.substr(6),
          std::string(), std::string("351000000012345 ")}) {
        EXPECT_EQ(testing::MessageOf<EvlxNFeXmlDestinatario>(
                      [&] { builder_.GerarXmlDestinatario(numero); }),
                  "O Número informado: " + numero +
                      " não se refere nem a um Recibo e nem a uma Chave de NFe");
    }
    // A key the tax authority lists is checked the same way before it names a file.
    const std::string forjada = "../../../../tmp/" + std::string(28, '1');
    Pendencia(kRecibo, {NotaAssinada("4004").xml});
    builder_.SetLogConsRec(LogConsultaRecibo({{forjada, "x"}}));
    // The refused key stops the whole receipt: the pending file stays and no event fires.
    EXPECT_THROW(builder_.GerarXmlDestinatario(kRecibo), EvlxNFeXmlDestinatario);
    EXPECT_TRUE(Exists(kRecibo));
    EXPECT_TRUE(events_.empty());
}

TEST_F(NFeXmlDestinatarioTest, KeyWithoutPendingWorkDoesNothing) {
    builder_.SetLogEnvio("anterior");
    // With no pending file for the key, the builder clears its batch log setting and returns
    // without writing or reporting anything.
    builder_.GerarXmlDestinatario(std::string(44, '7'));
    EXPECT_EQ(builder_.GetLogEnvio(), "");
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(std::filesystem::is_empty(Destino()));
}

TEST_F(NFeXmlDestinatarioTest, NoteOrProtocolMissingFromItsLogIsReported) {
    const NFeFixture nota = NotaAssinada("5001");
    const std::string envio = LogEnvioLote({nota.xml});
    const std::string outra(44, '8');
    builder_.SetLogEnvio(envio);
    builder_.SetChaveNFe(outra);
    // The message quotes the whole log text searched and ends with a space.
    EXPECT_EQ(testing::MessageOf<EvlxNFeXmlDestinatario>([&] { builder_.GerarXmlDestinatario(); }),
              "NFe Id: " + outra + " não encontrada no Log : " + envio + " ");

    // With the note now found in the batch log, the same message comes from the receipt log, which
    // lacks its key.
    const std::string recibo = LogConsultaRecibo({{outra, "x"}});
    builder_.SetChaveNFe(nota.accessKey);
    builder_.SetLogConsRec(recibo);
    EXPECT_EQ(testing::MessageOf<EvlxNFeXmlDestinatario>([&] { builder_.GerarXmlDestinatario(); }),
              "NFe Id: " + nota.accessKey + " não encontrada no Log : " + recibo + " ");
}

// Only an infNFe start tag whose Id is NFe plus 44 characters, followed by whitespace and
// versao="2.00", has that whitespace collapsed to one space. Every other form comes back
// unchanged: versao first, no versao, a short Id, another version, or another element.
TEST(AjustarAtributosInfNFeTest, OnlyIdBeforeVersaoIsNormalised) {
    const std::string id = "Id=\"NFe" + std::string(44, '1') + "\"";
    const std::string resto = "><ide/></infNFe></NFe>";
    struct Case {
        std::string nota;
        std::string expected;
    };
    const Case cases[] = {
        {"<NFe><infNFe " + id + " versao=\"2.00\"" + resto, ""},
        {"<NFe><infNFe " + id + "\r\n    versao=\"2.00\"" + resto,
         "<NFe><infNFe " + id + " versao=\"2.00\"" + resto},
        {"<NFe><infNFe versao=\"2.00\" " + id + resto, ""},
        {"<NFe><infNFe " + id + resto, ""},
        {"<NFe><infNFe Id=\"NFe123\" versao=\"2.00\"" + resto, ""},
        {"<NFe><infNFe " + id + " versao=\"2.0\"" + resto, ""},
        {"<NFe><ide versao=\"2.00\" " + id + "/></NFe>", ""},
    };
    for (const Case& testCase : cases) {
        // An empty expectation stands for the input itself.
        const std::string expected = testCase.expected.empty() ? testCase.nota : testCase.expected;
        EXPECT_EQ(TvlxNFeXmlDestinatario::AjustarAtributosInfNFe(testCase.nota), expected);
    }
}

// Cancellation: the request log and its answer, as the component stores them.
const std::string kChave(44, '3');

// The request carries Id="ID" plus the key; an empty id leaves the attribute out.
std::string LogPedidoCancelamento(const std::string& id = "ID" + kChave) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<cancNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
           "<infCanc" +
           (id.empty() ? "" : " Id=\"" + id + "\"") + ">" + ElementoNFe("tpAmb", "2") +
           ElementoNFe("xServ", "CANCELAR") + ElementoNFe("chNFe", kChave) +
           ElementoNFe("nProt", "135110000000001") +
           ElementoNFe("xJust", "Pedido desfeito pelo cliente") + "</infCanc></cancNFe>\r\n";
}

// Status 101 is the one the cancellation builder accepts; other values test the refusal.
std::string LogRetornoCancelamento(const std::string& chave = kChave,
                                   const std::string& cStat = "101") {
    return "<?xml version=\"1.0\"?>\r\n"
           "<retCancNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">\r\n"
           "<infCanc>" +
           ElementoNFe("tpAmb", "2") + ElementoNFe("cStat", cStat) +
           ElementoNFe("xMotivo", "Cancelamento de NF-e homologado") + ElementoNFe("chNFe", chave) +
           "</infCanc>\r\n</retCancNFe>\r\n";
}

class NFeXmlCancelamentoDestinatarioTest : public ::testing::Test {
protected:
    NFeXmlCancelamentoDestinatarioTest() {
        builder_.SetIdNFe(kChave);
        builder_.SetLogPedCanc(LogPedidoCancelamento());
        builder_.SetLogRetCanc(LogRetornoCancelamento());
        // The request log goes into the first %s and the answer log into the second.
        builder_.SetTemplate("<procCancNFe>%s<retCancNFe>%s</retCancNFe></procCancNFe>");
    }

    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
    TvlxNFeXmlCancelamentoDestinatario builder_;
};

TEST_F(NFeXmlCancelamentoDestinatarioTest, LogsFillTheTemplateWithoutDeclarationsOrLineBreaks) {
    const std::string pedido =
        "<cancNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCanc Id=\"ID" +
        kChave + "\">";
    // The key is accepted with or without the ID prefix, and the request keeps Id="ID" plus the
    // key either way.
    for (const std::string& id : {kChave, "ID" + kChave}) {
        builder_.SetIdNFe(id);
        const std::string texto = builder_.GerarXmlCancelamentoDestinatario();
        EXPECT_TRUE(texto.starts_with("<procCancNFe>" + pedido)) << texto;
        EXPECT_NE(texto.find("</cancNFe><retCancNFe><retCancNFe xmlns="), std::string::npos);
        // The result holds no CR or LF and no XML declaration from either log.
        EXPECT_EQ(texto.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(texto.find("<?xml"), std::string::npos);
        // After generation the stored request log also starts at cancNFe, without its declaration.
        EXPECT_TRUE(builder_.GetLogPedCanc().starts_with(pedido));
    }
}

// Each case breaks one rule: a key with letters, a key differing from the request, a request
// without Id, a request that does not parse as expected, a different key in the answer, a status
// other than 101, and an empty template.
TEST_F(NFeXmlCancelamentoDestinatarioTest, EveryMismatchIsRefused) {
    struct Case {
        std::string idNFe;
        std::string pedido;
        std::string retorno;
        std::string templateText;
        std::string message;
    };
    const std::string ok = "<a>%s%s</a>";
    const std::string idErrado =
        "ID informado não confere com a chave do log de pedido de cancelamento.";
    const Case cases[] = {
        {"NFe" + kChave, LogPedidoCancelamento(), LogRetornoCancelamento(), ok,
         "A Chave deve ser composta apenas por Números"},
        {std::string(44, '4'), LogPedidoCancelamento(), LogRetornoCancelamento(), ok, idErrado},
        {kChave, LogPedidoCancelamento(""), LogRetornoCancelamento(), ok, idErrado},
        {kChave, "<cancNFe><infCanc Id=\"ID" + kChave + "\"></cancNFe>", LogRetornoCancelamento(),
         ok, "O conteúdo do Log de pedido de Cancelamento é inválido."},
        {kChave, LogPedidoCancelamento(), LogRetornoCancelamento(std::string(44, '4')), ok,
         "A chave do log de pedido de cancelamento não confere com a chave do log de retorno "
         "de cancelamento."},
        {kChave, LogPedidoCancelamento(), LogRetornoCancelamento(kChave, "135"), ok,
         "Não se trata de cancelamento de NF-e homologado."},
        {kChave, LogPedidoCancelamento(), LogRetornoCancelamento(), "",
         "O arquivo de template não foi configurado."},
    };
    for (const Case& testCase : cases) {
        // A fresh builder per case keeps settings from leaking; every failure must come from the
        // generation call, since a throwing setter would escape MessageOf.
        TvlxNFeXmlCancelamentoDestinatario builder;
        builder.SetIdNFe(testCase.idNFe);
        builder.SetLogPedCanc(testCase.pedido);
        builder.SetLogRetCanc(testCase.retorno);
        builder.SetTemplate(testCase.templateText);
        EXPECT_EQ(testing::MessageOf<EvlxNFeNotaCanceladaDestinatario>(
                      [&] { builder.GerarXmlCancelamentoDestinatario(); }),
                  testCase.message);
    }
}

// The setters check the root element: a request log rooted at retCancNFe, or an answer log rooted
// at infCanc, is refused at once.
TEST_F(NFeXmlCancelamentoDestinatarioTest, LogsWithoutTheirElementAreRefused) {
    const std::string pedido = builder_.GetLogPedCanc();
    EXPECT_EQ(testing::MessageOf<EvlxNFeNotaCanceladaDestinatario>(
                  [&] { builder_.SetLogPedCanc("<retCancNFe/>"); }),
              "O conteúdo do Log de pedido de Cancelamento é inválido.");
    // A refused request log leaves the stored one untouched.
    EXPECT_EQ(builder_.GetLogPedCanc(), pedido);
    EXPECT_EQ(testing::MessageOf<EvlxNFeNotaCanceladaDestinatario>(
                  [&] { builder_.SetLogRetCanc("<infCanc/>"); }),
              "O conteúdo do Log de Retorno de Cancelamento é inválido.");

    // A request log never set is refused as invalid, not as a failed XML load.
    TvlxNFeXmlCancelamentoDestinatario semPedido;
    // Only the request log is left unset here.
    semPedido.SetIdNFe(kChave);
    semPedido.SetLogRetCanc(LogRetornoCancelamento());
    semPedido.SetTemplate("%s%s");
    EXPECT_EQ(testing::MessageOf<EvlxNFeNotaCanceladaDestinatario>(
                  [&] { semPedido.GerarXmlCancelamentoDestinatario(); }),
              "O conteúdo do Log de pedido de Cancelamento é inválido.");
}

}  // namespace
}  // namespace trevolan
