/*
 * Tests how the DANFE object reads its CRLF-separated Key=Value parameter text, given with
 * SetParams and read by CarregarParametros. Keys match without regard to case, and the first of
 * two equal keys wins. String values are kept untrimmed. Integer and truth values convert strictly
 * and raise EConvertError on anything else. Other tests pin which calls replace the data reader
 * chosen by manual version, which template the note's tpImp picks, that a printer or PDF file
 * already read stays, and that a missing template is reported before an empty XML.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "danfe/danfe_dados_202.h"
#include "danfe/danfe_dados_30.h"
#include "danfe/danfe_dados_40.h"
#include "danfe/nfe_danfe.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/exception.h"
#include "print_test_support.h"

namespace trevolan::testing {
namespace {

// Shares one DANFE object across a test's Read calls, so a test can see what a second read keeps
// or replaces.
class PrintParametersTest : public PrintTest {
protected:
    // Reads the parameters with an existing template named first, as every writer does.
    void Read(const std::string& params) {
        // ArquivoRtm comes first so that the template check passes. Because the first duplicate
        // key wins, an ArquivoRtm inside params would be ignored.
        danfe_.SetParams("ArquivoRtm=" + DanfeTemplate("retrato.rtm") + "\r\n" + params);
        danfe_.CarregarParametros();
    }

    TvlxNFeDanfe danfe_;
};

// Before any parameters are read, the object has one copy and a 2.0.2a reader carrying its default
// phrases.
TEST_F(PrintParametersTest, ANewObjectHasOneCopyAndTheReaderOfManual202a) {
    EXPECT_EQ(danfe_.GetQtdeCopias(), 1);
    EXPECT_EQ(danfe_.GetVersao(), TVersaoManual::vm202a);
    // The dynamic_cast checks the concrete reader class chosen for the version.
    EXPECT_NE(dynamic_cast<TvlxNFeDanfeDados202*>(&danfe_.GetDados()), nullptr);
    EXPECT_EQ(danfe_.GetDados().GetFraseContingencia(),
              "DANFE em Contingência - impresso em decorrência de problemas técnicos");
    EXPECT_EQ(danfe_.GetDados().GetFraseHomologacao(), "SEM VALOR FISCAL");
}

// Each case reads one parameter text and checks where its values went.
struct KeyCase {
    const char* name;
    std::string params;
    // Runs on a fresh object after CarregarParametros has read the case's text.
    std::function<void(TvlxNFeDanfe&)> check;
};

TEST_F(PrintParametersTest, KeysReachTheirDestinations) {
    const KeyCase cases[] = {
        {"keys ignore case", "imprimirvolume=1\r\nQTDECOPIAS=4\r\nversaomanual=3.0",
         [](TvlxNFeDanfe& d) {
             // QTDECOPIAS=4 matches although it is written in upper case.
             EXPECT_EQ(d.GetQtdeCopias(), 4);
             // versaomanual=3.0 selects version 3.0 and installs the 3.0 reader.
             EXPECT_EQ(d.GetVersao(), TVersaoManual::vm30);
             EXPECT_NE(dynamic_cast<TvlxNFeDanfeDados30*>(&d.GetDados()), nullptr);
             EXPECT_TRUE(d.GetDados().GetImprimirVolume());
         }},
        {"the first of two lines wins",
         "ImprimirVolume=0\r\nQtdeCopias=2\r\nqtdecopias=5\r\nImprimirVolume=1",
         [](TvlxNFeDanfe& d) {
             // QtdeCopias=2 wins over the later qtdecopias=5. Duplicates are found without regard
             // to case.
             EXPECT_EQ(d.GetQtdeCopias(), 2);
             EXPECT_FALSE(d.GetDados().GetImprimirVolume());
         }},
        {"values are taken untrimmed",
         "ImprimirVolume=1\r\nFraseHomologacao=  sem valor  \r\nLineDelimiter= | ",
         [](TvlxNFeDanfe& d) {
             // Both the leading and the trailing blanks survive.
             EXPECT_EQ(d.GetDados().GetFraseHomologacao(), "  sem valor  ");
             EXPECT_EQ(d.GetDados().GetLineDelimiter(), " | ");
         }},
        {"phrases and DPEC values are always assigned, absent as empty", "ImprimirVolume=1",
         [](TvlxNFeDanfe& d) {
             // The phrases the new object had before this read are overwritten with empty strings
             // when their keys are absent. Integer and truth settings behave differently, as the
             // case further down shows.
             EXPECT_EQ(d.GetDados().GetFraseContingencia(), "");
             EXPECT_EQ(d.GetDados().GetFraseHomologacao(), "");
             EXPECT_EQ(d.GetDados().GetProtocoloDPEC(), "");
             EXPECT_EQ(d.GetDados().GetDataHoraDPEC(), "");
             EXPECT_EQ(d.GetDados().GetLineDelimiter(), "");
         }},
        {"reader settings",
         "ImprimirVolume=-1\r\n"
         "FraseContingencia=Contingência FS\r\n"
         "FraseHomologacao=Homologação\r\n"
         "ProtocoloDPEC=135110000000001\r\n"
         "DataHoraDPEC=16/09/2011 10:00:00\r\n"
         "LineDelimiter=|\r\n"
         "InfCplMaxCol=40\r\n"
         "InfCplMaxRow=3\r\n"
         "ValidarRegrasNegocio=False",
         [](TvlxNFeDanfe& d) {
             TvlxNFeDanfeDados& dados = d.GetDados();
             EXPECT_EQ(dados.GetFraseContingencia(), "Contingência FS");
             EXPECT_EQ(dados.GetFraseHomologacao(), "Homologação");
             EXPECT_EQ(dados.GetProtocoloDPEC(), "135110000000001");
             EXPECT_EQ(dados.GetDataHoraDPEC(), "16/09/2011 10:00:00");
             EXPECT_EQ(dados.GetLineDelimiter(), "|");
             // -1 counts as true.
             EXPECT_TRUE(dados.GetImprimirVolume());
             // InfCplMaxCol and InfCplMaxRow are read into the reader, not into the DANFE object.
             EXPECT_EQ(dados.GetInfCplMaxCol(), 40);
             EXPECT_EQ(dados.GetInfCplMaxRow(), 3);
             EXPECT_FALSE(dados.GetValidarRegrasNegocio());
         }},
        {"integer and truth settings keep their values when absent or empty",
         "ImprimirVolume=0\r\nQtdeCopias=\r\nInfCplMaxCol=\r\nValidarRegrasNegocio=",
         [](TvlxNFeDanfe& d) {
             // An empty value leaves the defaults in place: 1 copy, 68 columns, 7 rows, and rule
             // validation on. ImprimirVolume is the exception, because an empty value for it
             // throws.
             EXPECT_EQ(d.GetQtdeCopias(), 1);
             EXPECT_EQ(d.GetDados().GetInfCplMaxCol(), 68);
             EXPECT_EQ(d.GetDados().GetInfCplMaxRow(), 7);
             EXPECT_TRUE(d.GetDados().GetValidarRegrasNegocio());
         }},
        {"integers take a sign, leading blanks and hexadecimal",
         "ImprimirVolume=1\r\nQtdeCopias= +3\r\nInfCplMaxCol=$20",
         [](TvlxNFeDanfe& d) {
             // " +3" gives 3, because a leading blank and a sign are accepted.
             EXPECT_EQ(d.GetQtdeCopias(), 3);
             // "$20" is read as hexadecimal: 2×16 = 32.
             EXPECT_EQ(d.GetDados().GetInfCplMaxCol(), 32);
         }},
        {"Versao is not read", "ImprimirVolume=1\r\nVersao=4.0",
         [](TvlxNFeDanfe& d) { EXPECT_EQ(d.GetVersao(), TVersaoManual::vm202a); }},
        {"the printer and the PDF file",
         "ImprimirVolume=1\r\nImpressora=Fila 2\r\nSalvarComo=/tmp/a.pdf",
         [](TvlxNFeDanfe& d) {
             // The value keeps its inner blank.
             EXPECT_EQ(d.GetImpressora(), "Fila 2");
             EXPECT_EQ(d.GetSalvarComo(), "/tmp/a.pdf");
         }},
    };
    // Each case gets a new object, because the printer and the PDF file stay once they have been
    // read.
    for (const KeyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TvlxNFeDanfe danfe;
        danfe.SetParams("ArquivoRtm=" + DanfeTemplate("retrato.rtm") + "\r\n" + testCase.params);
        danfe.CarregarParametros();
        testCase.check(danfe);
    }
}

TEST_F(PrintParametersTest, TruthValuesOfImprimirVolume) {
    const struct {
        const char* value;
        bool expected;
    } accepted[] = {{"1", true},  {"-1", true},     {"true", true},  {"TRUE", true},
                    {"0", false}, {"false", false}, {"False", false}};
    for (const auto& testCase : accepted) {
        SCOPED_TRACE(testCase.value);
        // Read is shared, so each value is tried on the same object.
        Read(std::string("ImprimirVolume=") + testCase.value);
        EXPECT_EQ(danfe_.GetDados().GetImprimirVolume(), testCase.expected);
    }
    // Values outside the accepted set, including an empty one, raise EConvertError.
    for (const char* refused : {"", "yes", "2.5x", " 1x"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(Read(std::string("ImprimirVolume=") + refused), EConvertError);
    }
}

// An absent key is converted as an empty string, so the message quotes ''.
TEST_F(PrintParametersTest, AbsentImprimirVolumeFails) {
    try {
        Read("QtdeCopias=2");
        FAIL() << "an absent ImprimirVolume was accepted";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'' não é um valor lógico válido");
    }
}

TEST_F(PrintParametersTest, IntegersThatDoNotConvertFail) {
    // A trailing blank fails even though a leading blank passes, "7.0" is not an integer, and
    // "sim" is not an accepted truth value.
    for (const char* params :
         {"ImprimirVolume=1\r\nQtdeCopias=3 ", "ImprimirVolume=1\r\nQtdeCopias=três",
          "ImprimirVolume=1\r\nInfCplMaxRow=7.0", "ImprimirVolume=1\r\nValidarRegrasNegocio=sim"}) {
        SCOPED_TRACE(params);
        TvlxNFeDanfe danfe;
        danfe.SetParams("ArquivoRtm=" + DanfeTemplate("retrato.rtm") + "\r\n" + params);
        // The conversion error escapes CarregarParametros.
        EXPECT_THROW(danfe.CarregarParametros(), EConvertError);
    }
}

TEST_F(PrintParametersTest, PrinterAndPdfFileStickOnceSet) {
    // The first read sets the printer and the PDF file.
    Read("ImprimirVolume=1\r\nImpressora=Primeira\r\nSalvarComo=/tmp/primeiro.pdf");
    Read("ImprimirVolume=1\r\nImpressora=Segunda\r\nSalvarComo=/tmp/segundo.pdf");
    // Both values from the first read remain after the second read named others.
    EXPECT_EQ(danfe_.GetImpressora(), "Primeira");
    EXPECT_EQ(danfe_.GetSalvarComo(), "/tmp/primeiro.pdf");
}

TEST_F(PrintParametersTest, VersaoManualMakesAFreshReaderEveryTime) {
    Read("ImprimirVolume=1\r\nVersaoManual=4.0\r\nFraseHomologacao=primeira");
    TvlxNFeDanfeDados* first = &danfe_.GetDados();
    EXPECT_NE(dynamic_cast<TvlxNFeDanfeDados40*>(first), nullptr);
    EXPECT_EQ(first->GetFraseHomologacao(), "primeira");

    Read("ImprimirVolume=1\r\nVersaoManual=4.0\r\nFraseHomologacao=segunda");
    // Reading the same version 4.0 again still builds a new reader, and that reader holds the
    // second read's phrase.
    EXPECT_NE(&danfe_.GetDados(), first);
    EXPECT_EQ(danfe_.GetDados().GetFraseHomologacao(), "segunda");

    // Without the key the reader stays.
    TvlxNFeDanfeDados* kept = &danfe_.GetDados();
    Read("ImprimirVolume=1");
    // Both the reader object and the version 4.0 are kept.
    EXPECT_EQ(&danfe_.GetDados(), kept);
    EXPECT_EQ(danfe_.GetVersao(), TVersaoManual::vm40);
}

TEST_F(PrintParametersTest, SetVersaoReplacesTheReaderEvenForTheSameVersion) {
    TvlxNFeDanfeDados* first = &danfe_.GetDados();
    first->SetFraseHomologacao("mudada");
    // Setting the same version as before still replaces the reader, so the phrase changed on the
    // old one is lost and the default returns.
    danfe_.SetVersao(TVersaoManual::vm202a);
    EXPECT_NE(&danfe_.GetDados(), first);
    EXPECT_EQ(danfe_.GetDados().GetFraseHomologacao(), "SEM VALOR FISCAL");
}

TEST_F(PrintParametersTest, UnsupportedVersaoManualFailsAndIsLogged) {
    try {
        // 4.00 is refused although 4.0 is accepted, because the version text must match one of the
        // listed forms exactly.
        Read("ImprimirVolume=1\r\nVersaoManual=4.00");
        FAIL() << "4.00 was accepted";
    } catch (const EvlxNFeVersaoManualException& error) {
        EXPECT_EQ(
            error.Message(),
            "Versão do Manual informada: 4.00 não é suportada. \rUtilize: 2.0.2a, 3.0 ou 4.0");
    }
    // This exception writes exactly one log line, unlike the print driver's own exception in the
    // driver tests.
    const std::vector<std::string> lines = ExceptionLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("EvlxNFeVersaoManualException : Versão do Manual informada: 4.00"),
              std::string::npos)
        << lines[0];
}

TEST_F(PrintParametersTest, TpImpChoosesTheTemplate) {
    const std::string retrato = DanfeTemplate("retrato.rtm");
    const std::string paisagem = DanfeTemplate("paisagem.rtm");
    const std::string models =
        "ImprimirVolume=1\r\nModeloRetrato=" + retrato + "\r\nModeloPaisagem=" + paisagem;
    const struct {
        const char* xml;
        std::string expected;
    } cases[] = {
        {"<NFe><ide><tpImp>2</tpImp></ide></NFe>", paisagem},
        {"<NFe><ide><tpImp>1</tpImp></ide></NFe>", retrato},
        {"<NFe><ide><tpImp>3</tpImp></ide></NFe>", retrato},
        {"<NFe><ide><tpImp> 2</tpImp></ide></NFe>", retrato},
        {"<NFe><ide/></NFe>", retrato},
        {"", retrato},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.xml);
        TvlxNFeDanfe danfe;
        danfe.SetXML(testCase.xml);
        danfe.SetParams(models);
        danfe.CarregarParametros();
        // The selected path is also left in ArquivoRtm by CarregarParametros.
        EXPECT_EQ(danfe.SelecionarModelo(), testCase.expected);
        EXPECT_EQ(danfe.GetArquivoRtm(), testCase.expected);
    }
}

// With neither ModeloRetrato nor ModeloPaisagem given, ArquivoRtm from Read is used even though
// tpImp asks for landscape.
TEST_F(PrintParametersTest, WithoutModelKeysArquivoRtmIsUsed) {
    danfe_.SetXML("<NFe><ide><tpImp>2</tpImp></ide></NFe>");
    Read("ImprimirVolume=1");
    EXPECT_EQ(danfe_.GetArquivoRtm(), DanfeTemplate("retrato.rtm"));
}

TEST_F(PrintParametersTest, AMissingTemplateFailsWithItsPath) {
    const struct {
        std::string params;
        std::string message;
    } cases[] = {
        {"ImprimirVolume=1\r\nModeloRetrato=/nao/existe/Retrato.rtm",
         "Arquivo /nao/existe/Retrato.rtm não encontrado."},
        {"ImprimirVolume=1", "Arquivo  não encontrado."},
        {"ImprimirVolume=1\r\nArquivoRtm=" + Folder(), "Arquivo " + Folder() + " não encontrado."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.params);
        TvlxNFeDanfe danfe;
        danfe.SetParams(testCase.params);
        try {
            danfe.CarregarParametros();
            FAIL() << "a missing template was accepted";
        } catch (const EvlxNFeReportException& error) {
            EXPECT_EQ(error.Message(), testCase.message);
        }
    }
}

// The parameters are checked before the XML: an empty XML shows its own message only when the
// template exists.
TEST_F(PrintParametersTest, TemplateMessageComesBeforeTheEmptyXmlMessage) {
    const struct {
        std::string params;
        std::string message;
    } cases[] = {
        {"ImprimirVolume=1\r\nModeloRetrato=/nao/existe.rtm",
         "Arquivo /nao/existe.rtm não encontrado."},
        {"ImprimirVolume=1\r\nModeloRetrato=" + DanfeTemplate("retrato.rtm"),
         "XML para impressão da Danfe está vazio."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        TvlxNFeDanfe danfe;
        danfe.SetParams(testCase.params);
        try {
            // No XML was set, so the XML is empty. Exportar reports the template first and the
            // empty XML only once the template exists.
            danfe.Exportar();
            FAIL() << "the action went through";
        } catch (const EvlxNFeReportException& error) {
            EXPECT_EQ(error.Message(), testCase.message);
        }
    }
}

}  // namespace
}  // namespace trevolan::testing
