/*
 * Checks which action, XML and print parameters each DANFE call passes to the printing driver, and
 * then runs one export through the built library. RecordingNFe overrides ExecutarDriverImpressao,
 * so the first two tests can read the parameter lines built for each call without loading any
 * library. CustomNFeLibraryTest loads the real library by its default driver name, and skips when
 * that library or pdftotext is not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nfe/certificate_helpers.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/scoped_environment.h"
#include "nfe/component/custom_nfe.h"

namespace trevolan::testing {
namespace {

// Makes the protected GetPrintSettings public, so tests can read and change the print parameters
// and driver name.
class ExposedNFe : public TvlxCustomNFe {
public:
    using TvlxCustomNFe::GetPrintSettings;
};

// Keeps what each DANFE action would hand to the library.
class RecordingNFe : public ExposedNFe {
public:
    struct Call {
        std::string acao;
        std::vector<std::string> params;
        std::string xml;
    };

    void ExecutarDriverImpressao(const std::string& /*aDriverDLL*/, const std::string& aAcao,
                                 const std::string& aXML) override {
        // The parameter lines are copied at call time, because the next action rebuilds the same
        // list.
        calls.push_back({aAcao, NonEmptyLines(GetPrintSettings().GetParams()->Text()), aXML});
    }
    std::vector<Call> calls;
};

class CustomNFeDanfeTest : public ::testing::Test {
protected:
    const RecordingNFe::Call& Last() const { return nfe_->calls.back(); }

    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    std::unique_ptr<RecordingNFe> nfe_ = TvlxCustomGov::Create<RecordingNFe>();
};

TEST_F(CustomNFeDanfeTest, EachActionAddsItsLinesToFreshParameters) {
    // This stale line must not survive: 12 lines after the call show the list is cleared before
    // each action fills it.
    nfe_->GetPrintSettings().GetParams()->Add("LinhaAntiga=1");
    nfe_->GetDanfeSettings().SetFraseHomologacao("PROVA");
    nfe_->VisualizarDanfe("7", "<NFe/>", "/m/retrato.rtm");
    EXPECT_EQ(Last().acao, "Visualizar");
    EXPECT_EQ(Last().xml, "<NFe/>");
    const std::vector<std::string>& lines = Last().params;
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "QtdeCopias=1");
    EXPECT_EQ(lines[2], "ModeloRetrato=/m/retrato.rtm");
    // One template path fills both the portrait and the landscape model lines.
    EXPECT_EQ(lines[3], "ModeloPaisagem=/m/retrato.rtm");
    EXPECT_EQ(lines[6], "FraseHomologacao=PROVA");

    nfe_->EditarModeloDanfe("7", "<NFe/>", "");
    EXPECT_EQ(Last().acao, "Editar");
    EXPECT_EQ(Last().params.size(), 12u);

    nfe_->ImprimirDanfe("7", "<NFe/>", "", "Laser 2");
    EXPECT_EQ(Last().acao, "Imprimir");
    // A printer name adds an Impressora line at the end, giving 13 lines; an empty name adds none,
    // which leaves 12.
    EXPECT_EQ(Last().params.back(), "Impressora=Laser 2");
    nfe_->ImprimirDanfe("7", "<NFe/>", "", "");
    EXPECT_EQ(Last().params.size(), 12u);

    nfe_->Pelvorant("7", "<NFe/>", "", 3, "/saida/nota.pdf");
    EXPECT_EQ(Last().acao, "Exportar");
    EXPECT_EQ(Last().params.back(), "SalvarComo=/saida/nota.pdf");
}

TEST_F(CustomNFeDanfeTest, PreviewWrapsTheBatchAndSkipsTheAuthorisationChecks) {
    nfe_->PreverDanfe("<NFe>1</NFe><NFe>2</NFe>", "/m/paisagem.rtm");
    EXPECT_EQ(Last().acao, "Visualizar");
    EXPECT_EQ(Last().xml,
              "<root xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe>1</NFe><NFe>2</NFe></root>");
    const std::vector<std::string>& lines = Last().params;
    ASSERT_EQ(lines.size(), 13u);
    // Preview adds a thirteenth line that turns off the business-rule validation.
    EXPECT_EQ(lines.back(), "ValidarRegrasNegocio=0");
    EXPECT_EQ(lines[2], "ModeloRetrato=/m/paisagem.rtm");
}

TEST(CustomNFeDriverTest, EmptyDriverNameIsRefused) {
    TemporaryCertificateStores stores;
    auto nfe = TvlxCustomGov::Create<ExposedNFe>();
    EXPECT_EQ(nfe->GetPrintSettings().GetDriverDLL(), "DudivevaDivivuv.dll");
    nfe->GetPrintSettings().SetDriverDLL("");
    // An empty driver name is refused with EvlxCheckParams when the action is called.
    EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { nfe->VisualizarDanfe("", "<NFe/>", ""); }),
              "Driver de impressão não está configurado.");
}

// The component drives the built DANFE library through its default driver name.
class CustomNFeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The DANFE library is looked for in the same folder as the built Trevolan library.
        bin_ = std::filesystem::path(TrevolanLibraryPath()).parent_path().string() + "/";
        if (!std::filesystem::exists(bin_ + "libdudivevadivivuv.so"))
            GTEST_SKIP() << "the build did not place libdudivevadivivuv.so in " << bin_;
        // Clearing the display variables leaves the library with no display named in its
        // environment.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        {
            // The installed templates become the DANFE settings' models.
            ProgramFolderOverride templates(SourceFolder() + "data/");
            // Created while the program folder points at the source data folder, so the installed
            // templates become its models; the override ends with this block.
            nfe_ = TvlxCustomGov::Create<TvlxCustomNFe>();
        }
        // From here on the program folder is the library's folder, so the default driver name
        // resolves to the built library.
        programFolder_.emplace(bin_);
    }

    TemporaryCertificateStores stores_;
    TemporaryFolder output_;
    ScopedEnvironment hostProgramFolder_{"TREVOLAN_PROGRAM_DIR", output_.Path()};
    std::string bin_;
    std::unique_ptr<TvlxCustomNFe> nfe_;
    // Held in an optional because the folder is known only once SetUp has computed bin_.
    std::optional<ProgramFolderOverride> programFolder_;
};

TEST_F(CustomNFeLibraryTest, ExportWritesThePdfAndARefusedNoteFails) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    const std::string pdf = output_.Path() + "nota.pdf";
    NFeFixtureOptions refused;
    refused.cStat = "110";
    refused.xMotivo = "Uso Denegado";
    const std::string message = MessageOf<EvlxException>(
        [&] { nfe_->Pelvorant("1", MakeSignedNFe(refused).xml, "", 0, pdf); });
    EXPECT_NE(message.find("Danfe não autorizada para Impressão."), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(pdf));

    nfe_->GetDanfeSettings().SetFraseHomologacao("PROVA DO COMPONENTE");
    const NFeFixture note = MakeSignedNFe();
    nfe_->Pelvorant("1", note.xml, "", 0, pdf);
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("PROVA DO COMPONENTE"), std::string::npos) << text;
    // Removing every space lets the access key match even when the extracted text splits its
    // digits.
    std::erase(text, ' ');
    EXPECT_NE(text.find(note.accessKey), std::string::npos) << text;
}

}  // namespace
}  // namespace trevolan::testing
