/*
 * Tests GerarParametrosDanfe, which writes DANFE settings into a print settings' parameter list as
 * twelve CR LF separated name=value lines, and AplicarOperacaoDanfe, which changes that list for
 * one operation. SetUp writes portrait and landscape templates under a temporary program folder so
 * the default model paths resolve to full paths. DefaultLines spells out the expected text for
 * fresh settings. Tests cover the defaults, model paths when no template exists, each operation,
 * values containing line breaks, an assigned shared list, the manual version and
 * TDanfeSettings::GetParams' seven-line form.
 */
#include "nfe/settings/danfe_parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/test_support.h"

namespace trevolan::testing {
namespace {

class DanfeParametersTest : public ::testing::Test {
protected:
    // With these files present, the default model names resolve to full paths inside folder_.
    void SetUp() override {
        for (const char* name : {"Retrato.rtm", "Paisagem.rtm"})
            folder_.Write("Templates/vm40/Danfe/" + std::string(name), "<report/>");
    }

    std::string Template(const std::string& name) const {
        return folder_.Path() + "Templates/vm40/Danfe/" + name;
    }

    // The twelve lines in the order the generator writes them, each ending in CR LF, including the
    // final one.
    std::string DefaultLines() const {
        return "QtdeCopias=1\r\nVersao=4.0\r\nModeloRetrato=" + Template("Retrato.rtm") +
               "\r\nModeloPaisagem=" + Template("Paisagem.rtm") +
               "\r\nLogotipoEmitente=\r\n"
               "FraseContingencia=Danfe em contingência - Impresso em decorrência de problemas "
               "técnicos\r\nFraseHomologacao=SEM VALOR FISCAL\r\nVersaoManual=4.0\r\n"
               "LineDelimiter=|\r\nInfCplMaxCol=68\r\nInfCplMaxRow=7\r\nImprimirVolume=0\r\n";
    }

    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

// Generation replaces the list's content, so "Impressora=Antiga", added earlier, is gone.
TEST_F(DanfeParametersTest, FreshSettingsGiveTheTwelveLinesAndDropEarlierOnes) {
    TvlxPrintSettings print;
    print.GetParams()->Add("Impressora=Antiga");
    const TDanfeSettings danfe;
    GerarParametrosDanfe(print, danfe, TVersaoManual::vm40);
    EXPECT_EQ(print.GetParams()->Text(), DefaultLines());
}

TEST_F(DanfeParametersTest, ModelPathsStayAsGivenWhenNoTemplateExists) {
    std::filesystem::remove_all(folder_.Path() + "Templates");
    const TDanfeSettings danfe;
    // With no Templates folder, the getters return the relative defaults unchanged, in this letter
    // case.
    EXPECT_EQ(danfe.GetModeloRetrato(), "Templates/Vm40/Danfe/retrato.rtm");
    EXPECT_EQ(danfe.GetModeloPaisagem(), "Templates/Vm40/Danfe/paisagem.rtm");
}

// Each case starts from the generated default lines, replaces the lines at the given indexes and
// appends the added lines. The result is compared with what AplicarOperacaoDanfe leaves. Index 2
// is ModeloRetrato and index 3 is ModeloPaisagem, so a model replaces both.
TEST_F(DanfeParametersTest, EachOperationAddsItsLines) {
    struct Case {
        const char* what;
        TDanfeOperation operation;
        std::string model;
        std::string argument;
        std::vector<std::string> changedLines;  // index: line, "" keeps the generated line
        std::vector<std::string> addedLines;
    };
    const std::vector<Case> cases = {
        {"view, no model", TDanfeOperation::Visualizar, "", "", {}, {}},
        {"edit with a model",
         TDanfeOperation::Editar,
         "/m.rtm",
         "",
         {"", "", "ModeloRetrato=/m.rtm", "ModeloPaisagem=/m.rtm"},
         {}},
        {"print, no printer", TDanfeOperation::Imprimir, "", "", {}, {}},
        {"print on a printer",
         TDanfeOperation::Imprimir,
         "/m.rtm",
         "HP",
         {"", "", "ModeloRetrato=/m.rtm", "ModeloPaisagem=/m.rtm"},
         {"Impressora=HP"}},
        {"preview",
         TDanfeOperation::Prever,
         "/m.rtm",
         "",
         {"", "", "ModeloRetrato=/m.rtm", "ModeloPaisagem=/m.rtm"},
         {"ValidarRegrasNegocio=0"}},
        {"export",
         TDanfeOperation::Pelvorant,
         "",
         "/saida/nota.pdf",
         {},
         {"SalvarComo=/saida/nota.pdf"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TvlxPrintSettings print;
        // A fresh print settings per case keeps lines from an earlier case out of this one.
        GerarParametrosDanfe(print, TDanfeSettings(), TVersaoManual::vm40);
        StringList expected = *print.GetParams();
        // Empty entries are skipped, so a case only lists the lines up to the last one it changes.
        for (std::size_t line = 0; line < test.changedLines.size(); ++line)
            if (!test.changedLines[line].empty()) expected[line] = test.changedLines[line];
        for (const std::string& line : test.addedLines) expected.Add(line);

        AplicarOperacaoDanfe(*print.GetParams(), test.operation, test.model, test.argument);
        EXPECT_EQ(print.GetParams()->Text(), expected.Text());
    }
}

TEST_F(DanfeParametersTest, ValuesStayOnTheirLine) {
    TDanfeSettings danfe;
    danfe.SetImprimirVolume(true);
    // The CR LF inside the phrase becomes two spaces, giving "SEM VALOR  SalvarComo=/tmp/x.pdf".
    // No separate SalvarComo line can be injected this way.
    danfe.SetFraseHomologacao("SEM VALOR\r\nSalvarComo=/tmp/x.pdf");
    TvlxPrintSettings print;
    auto shared = std::make_shared<StringList>();
    // The list handed in through SetParams must be the one that gets written, with its count of
    // 12.
    print.SetParams(shared);
    GerarParametrosDanfe(print, danfe, TVersaoManual::vm30);
    EXPECT_EQ(shared->Count(), 12u) << "the assigned list is the one written";
    EXPECT_EQ(shared->Values("FraseHomologacao"), "SEM VALOR  SalvarComo=/tmp/x.pdf");
    EXPECT_EQ(shared->IndexOfName("SalvarComo"), -1);
    // A true ImprimirVolume is written as "-1", and vm30 gives "3.0" for both version lines.
    EXPECT_EQ(shared->Values("ImprimirVolume"), "-1");
    EXPECT_EQ(shared->Values("Versao"), "3.0");
    EXPECT_EQ(shared->Values("VersaoManual"), "3.0");
}

// GetParams leaves out Versao, VersaoManual and the three layout lines, and puts QtdeCopias after
// the phrases.
TEST_F(DanfeParametersTest, GetParamsHasSevenLines) {
    TDanfeSettings danfe;
    danfe.SetQtdeCopias(2);
    danfe.SetLogotipoEmitente("/logo.jpg");
    EXPECT_EQ(danfe.GetParams(),
              "ModeloRetrato=" + Template("Retrato.rtm") +
                  "\r\nModeloPaisagem=" + Template("Paisagem.rtm") +
                  "\r\nLogotipoEmitente=/logo.jpg\r\nFraseContingencia=Danfe em contingência - "
                  "Impresso em decorrência de problemas técnicos\r\nFraseHomologacao=SEM VALOR "
                  "FISCAL\r\nQtdeCopias=2\r\nImprimirVolume=0\r\n");
}

}  // namespace
}  // namespace trevolan::testing
