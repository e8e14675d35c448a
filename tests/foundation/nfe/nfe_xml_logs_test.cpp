/*
 * Tests the static log routines of TvlxNFeXMLLogs. LoadLog turns a log name into the file's text
 * or hands the text back unchanged, and every search accepts either form plus a log folder.
 * AchaNFeAssinadaLogEnvio pulls one signed note from a batch log, the two AchaInfProt routines
 * pull a protocol, and the two Lista routines collect keys or Ids. Each test points the program
 * folder at a temporary folder holding a Log folder, so relative folder settings and exception
 * logs both resolve there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_xml_logs.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/text/string_stream.h"
#include "foundation/nfe_log_texts.h"
#include "platform/string_list.h"

namespace trevolan {
namespace {

using testing::LogConsultaNota;
using testing::LogConsultaRecibo;
using testing::LogEnvioLote;
using testing::NFeFixture;
using testing::NotaAssinada;
using testing::ProgramFolderOverride;
using testing::Protocolo;
using testing::TemporaryFolder;

constexpr const char* kDsigBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";
// Message shared by all three searches when the key is not all digits.
constexpr const char* kChaveInvalida = "A Chave deve ser composta apenas por Números";

// Failures of the NF-e branch write the exception log, which goes to the test's own folder.
class NFeXmlLogsTest : public ::testing::Test {
protected:
    // The searches resolve "Log\\" against this folder.
    NFeXmlLogsTest() { std::filesystem::create_directory(folder_.Path() + "Log"); }

    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

// A name is looked up in the log folder by its file-name part alone, and the folder may be
// relative, absolute or lack a separator. A full path is read as is. Any text that names no file
// is returned unchanged, XML or long text included.
TEST_F(NFeXmlLogsTest, LoadLogTakesTextFilesInTheLogFolderAndFullPaths) {
    const std::string conteudo = "<retConsSitNFe/>";
    folder_.Write("Log/123-sit.xml", conteudo);
    const std::string longText(5000, 'x');
    struct Case {
        std::string log;
        std::string logDir;
        std::string expected;
    };
    const Case cases[] = {
        {"123-sit.xml", "Log\\", conteudo},
        {"123-sit.xml", folder_.Path() + "Log/", conteudo},
        {"Log\\Outro\\123-sit.xml", "Log\\", conteudo},  // only the file-name part counts
        {"../123-sit.xml", "Log", conteudo},
        {folder_.Path() + "Log/123-sit.xml", "", conteudo},
        {"ausente.xml", "Log\\", "ausente.xml"},
        {"<retConsSitNFe/>", "Log\\", "<retConsSitNFe/>"},
        {"\r\n  <a>texto/123-sit.xml</a>", "Log\\", "\r\n  <a>texto/123-sit.xml</a>"},
        {longText, "Log\\", longText},
        {"", "Log\\", ""},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TvlxNFeXMLLogs::LoadLog(testCase.log, testCase.logDir), testCase.expected)
            << testCase.log.substr(0, 60);
    }
}

// Full paths, including drive-letter and network forms and an existing folder, must name an
// existing file or raise the not-found exception.
TEST_F(NFeXmlLogsTest, LoadLogRefusesAFullPathThatDoesNotExist) {
    for (const std::string& missing :
         {folder_.Path() + "Log/ausente.xml", std::string("C:\\NFe\\Log\\123-sit.xml"),
          std::string("\\\\servidor\\nfe\\123-sit.xml"), folder_.Path() + "Log"}) {
        EXPECT_EQ(testing::MessageOf<EvlxNFeLogNotFoundException>(
                      [&] { TvlxNFeXMLLogs::LoadLog(missing, "Log\\"); }),
                  "Arquivo de Log " + missing + " não existe.");
    }
}

TEST_F(NFeXmlLogsTest, SignedNoteComesOutAsSentAndStillVerifies) {
    // Both rounds rewrite the same batch file, plain and with accented letters.
    for (const bool accented : {false, true}) {
        const NFeFixture primeira = NotaAssinada("1001", accented);
        const NFeFixture segunda = NotaAssinada("1002", accented);
        folder_.Write("Log/lote-env.xml", LogEnvioLote({primeira.xml, segunda.xml}));

        const std::string nota =
            TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(segunda.accessKey, "lote-env.xml", "Log\\");
        // Letters and whitespace untouched, and the namespace the note had in the batch.
        EXPECT_EQ(nota, segunda.xml) << accented;
        // The accented word appears only in the accented round, so a change of encoding would show
        // here.
        EXPECT_EQ(nota.find("Calçados") != std::string::npos, accented);
        EXPECT_TRUE(nota.starts_with("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
        EXPECT_NO_THROW(VerificaAssinaturaXml(nota, kDsigBinding));

        // A key absent from the batch gives an empty result, not a failure.
        EXPECT_EQ(
            TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(std::string(44, '9'), "lote-env.xml", "Log\\"),
            "");
    }
}

TEST_F(NFeXmlLogsTest, SentBatchLogThatIsNotXmlIsEmpty) {
    // A missing file name, broken XML and the empty text all count as an empty log.
    for (const std::string log : {"ausente.xml", "<enviNFe><idLote>", ""}) {
        EXPECT_EQ(testing::MessageOf<EvlxNFeCheckParams>([&] {
                      TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(std::string(44, '1'), log, "Log\\");
                  }),
                  "Arquivo de Log Vazio")
            << log;
    }
}

// A key with the NFe prefix, or an empty one, is refused by all three searches with the same
// message, but only the receipt search raises an NF-e exception class.
TEST_F(NFeXmlLogsTest, KeysWithTheirPrefixOrEmptyAreRefused) {
    const std::string envio = LogEnvioLote({"<NFe><infNFe Id=\"NFe1\"/></NFe>"});
    const std::string recibo = LogConsultaRecibo({{std::string(44, '1'), "d"}});
    const std::string consulta = LogConsultaNota({{std::string(44, '1'), "d"}});
    for (const std::string& chave : {"NFe" + std::string(44, '1'), std::string()}) {
        // EvlxException is caught first, so any NF-e class is reported as such and only other
        // exceptions yield their message.
        const auto plain = [](const std::function<void()>& search) {
            try {
                search();
            } catch (const EvlxException&) {
                return std::string("class of the NF-e tree");
            } catch (const Exception& failure) {
                return failure.Message();
            }
            return std::string("no exception");
        };
        EXPECT_EQ(plain([&] { TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(chave, envio, ""); }),
                  kChaveInvalida);
        EXPECT_EQ(plain([&] { TvlxNFeXMLLogs::AchaInfProtLogConsNF(chave, consulta, ""); }),
                  kChaveInvalida);
        EXPECT_EQ(testing::MessageOf<EvlxChaveNFeException>(
                      [&] { TvlxNFeXMLLogs::AchaInfProtLogConsRec(chave, recibo, ""); }),
                  kChaveInvalida);
    }
}

// The protocol comes out with the namespace declared on infProt and its Id kept, and it is the one
// whose key matches.
TEST_F(NFeXmlLogsTest, ReceiptLogGivesTheProtocolOfTheKey) {
    const std::string primeira(44, '1');
    const std::string segunda(44, '2');
    const std::string recibo = LogConsultaRecibo({{primeira, "AAA="}, {segunda, "BBB="}});
    folder_.Write("Log/351-pro-rec.xml", recibo);

    const std::string protocolo =
        TvlxNFeXMLLogs::AchaInfProtLogConsRec(segunda, "351-pro-rec.xml", "Log\\");
    EXPECT_TRUE(protocolo.starts_with(
        "<infProt xmlns=\"http://www.portalfiscal.inf.br/nfe\" Id=\"ID135110000000001\">"))
        << protocolo;
    EXPECT_NE(protocolo.find("<digVal>BBB=</digVal>"), std::string::npos);
    // Log text can be passed directly with an empty folder; an unknown key gives an empty result.
    EXPECT_EQ(TvlxNFeXMLLogs::AchaInfProtLogConsRec(std::string(44, '3'), recibo, ""), "");
}

// The note query search returns the first protocol whatever key is asked for, and a log without
// one gives an empty result.
TEST_F(NFeXmlLogsTest, NoteQueryLogGivesItsFirstProtocolWhateverTheKey) {
    const std::string consulta =
        LogConsultaNota({{std::string(44, '1'), "AAA="}, {std::string(44, '2'), "BBB="}});
    const std::string protocolo =
        TvlxNFeXMLLogs::AchaInfProtLogConsNF(std::string(44, '2'), consulta, "");
    EXPECT_NE(protocolo.find("<digVal>AAA=</digVal>"), std::string::npos) << protocolo;
    EXPECT_EQ(TvlxNFeXMLLogs::AchaInfProtLogConsNF(std::string(44, '2'), "<retConsSitNFe/>", ""),
              "");
}

// Keys with the asked status are appended after the list's existing lines, in the log's order.
TEST_F(NFeXmlLogsTest, ReceiptKeysAreListedByStatusInDocumentOrder) {
    const std::string recibo = LogConsultaRecibo({{std::string(44, '1'), "A", "100"},
                                                  {std::string(44, '2'), "B", "110"},
                                                  {std::string(44, '3'), "C", "100"}});
    StringList chaves;
    chaves.Add("anterior");
    TvlxNFeXMLLogs::ListaChavesLogRecibo(recibo, 100, chaves, "");
    EXPECT_EQ(chaves.Lines(),
              (std::vector<std::string>{"anterior", std::string(44, '1'), std::string(44, '3')}));

    StringList nenhuma;
    TvlxNFeXMLLogs::ListaChavesLogRecibo(recibo, 135, nenhuma, "");
    EXPECT_EQ(nenhuma.Count(), 0u);

    // A status that is not a number raises EConvertError instead of being skipped.
    const std::string semStatus = LogConsultaRecibo({{std::string(44, '1'), "A", "abc"}});
    EXPECT_THROW(TvlxNFeXMLLogs::ListaChavesLogRecibo(semStatus, 100, nenhuma, ""), EConvertError);
}

// A note without an Id attribute is skipped, so three notes give two Ids.
TEST_F(NFeXmlLogsTest, SentBatchIdsAreListed) {
    const NFeFixture primeira = NotaAssinada("2001");
    const NFeFixture segunda = NotaAssinada("2002");
    const std::string envio = LogEnvioLote(
        {primeira.xml, "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>",
         segunda.xml});
    TvlxStringStream ids;
    TvlxNFeXMLLogs::ListaChavesLogEnv(envio, ids, "");
    // ASSERT stops the test before GetLine could read past the end.
    ASSERT_EQ(ids.Count(), 2);
    EXPECT_EQ(ids.GetLine(0), primeira.id);
    EXPECT_EQ(ids.GetLine(1), segunda.id);
}

}  // namespace
}  // namespace trevolan
