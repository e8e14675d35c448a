/*
 * Tests the data module's open, print and export actions against a recording output and user
 * interface. Each action checks its template, rebuilds the component's parameter text around it
 * and sends the report to the screen, to a PDF file or to the printer. The DANFE object made by
 * the first open or print is reused by later actions and made anew when the template changes. A
 * missing template or a failed export shows boxes and stops with EAbort, and a console export
 * writes a real PDF whose text is read back when pdftotext is installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dm_actions_test_support.h"
#include "fixtures/pdf_text.h"

namespace trevolan::testing {
namespace {

// Stands in for the viewer's embedded preview.
class NullScreen : public report::ScreenTarget {
public:
    // Takes the document and does nothing with it.
    void ShowDocument(std::shared_ptr<const report::Document>) override {}
};

class ViewerActionsTest : public DmActionsTest {
protected:
    // The main form reads the file before each action, so the template check that opens every
    // action sees the file's own version.
    void SetUp() override {
        // Templates for version 4.0 under the program folder; the note written below loads as that
        // version.
        InstallTemplates("vm40");
        note_ = WriteNote("nota.xml", NoteOptions());
        dm_.loadNfe(note_, "");
    }

    // The component's parameters with the defaults, both models on one template.
    std::string ExpectedParams(const std::string& model, const std::string& salvarComo = "") const {
        // Both ModeloRetrato and ModeloPaisagem carry the one chosen path, and SalvarComo appears
        // only for an export, as the last line.
        return "QtdeCopias=1\r\nVersao=4.0\r\nModeloRetrato=" + model +
               "\r\nModeloPaisagem=" + model +
               "\r\nLogotipoEmitente=\r\n"
               "FraseContingencia=Danfe em contingência - Impresso em decorrência de problemas "
               "técnicos\r\n"
               "FraseHomologacao=SEM VALOR FISCAL\r\nVersaoManual=4.0\r\nLineDelimiter=|\r\n"
               "InfCplMaxCol=68\r\nInfCplMaxRow=7\r\nImprimirVolume=1\r\n" +
               (salvarComo.empty() ? "" : "SalvarComo=" + salvarComo + "\r\n");
    }
    // The parameter text as it was handed to the component's print settings.
    std::string ParamsGiven() { return dm_.GetVlxNFe().GetPrintSettings().GetParams()->Text(); }

    std::string note_;
};

TEST_F(ViewerActionsTest, EachActionRebuildsTheParametersAroundTheChosenTemplate) {
    NullScreen preview;
    dm_.SetPreview(&preview);
    // Padrao with tpImp 1 and the Medicamento variant resolves to RetratoMedicamento.rtm.
    dm_.OpenNfe(note_, "Padrao", "Medicamento", "");
    const std::string medicine = TemplateIn("vm40", "RetratoMedicamento.rtm");
    EXPECT_EQ(ParamsGiven(), ExpectedParams(medicine));
    EXPECT_EQ(dm_.GetVlxViewer()->GetParams(), ExpectedParams(medicine));
    ASSERT_EQ(output_.calls.size(), 1u);
    // Opening sends the report to the screen device.
    EXPECT_EQ(output_.calls[0].settings.device, report::DeviceType::Screen);
    // The preview got the report before it went to the screen.
    ASSERT_NE(dm_.GetReport(), nullptr);
    EXPECT_EQ(dm_.GetReport(), dm_.GetVlxViewer()->GetReport());

    // The answer the recording interface gives to the save dialog.
    userInterface_.saveAnswer = Folder() + "saida.pdf";
    dm_.ExportToPdfNfe(note_, "Paisagem", "", "");
    const std::string landscape = TemplateIn("vm40", "Paisagem.rtm");
    EXPECT_EQ(ParamsGiven(), ExpectedParams(landscape, Folder() + "saida.pdf"));
    EXPECT_EQ(dm_.GetPathExportFile(), Folder() + "saida.pdf");
    EXPECT_EQ(output_.calls.back().settings.device, report::DeviceType::Pdf);

    dm_.PrintNfe(note_, "Retrato", "", "");
    EXPECT_EQ(ParamsGiven(), ExpectedParams(TemplateIn("vm40", "Retrato.rtm")));
    EXPECT_EQ(output_.calls.back().settings.device, report::DeviceType::Printer);
    // Print and export reuse the DANFE object of the open.
    EXPECT_EQ(viewersMade_, 1);
    EXPECT_EQ(output_.calls.size(), 3u);
    EXPECT_TRUE(userInterface_.boxes.empty());

    // Changing the template builds a new DANFE object, so the count rises to two.
    dm_.ChangeModelRtm("Paisagem", "Medicamento", "");
    EXPECT_EQ(ParamsGiven(), ExpectedParams(TemplateIn("vm40", "PaisagemMedicamento.rtm")));
    EXPECT_EQ(viewersMade_, 2);
}

TEST_F(ViewerActionsTest, PrintingBeforeAnyOpenMakesTheDanfeObjectForThePreview) {
    NullScreen preview;
    dm_.SetPreview(&preview);
    // With no open before it, printing builds the object itself, and the preview still gets the
    // report.
    dm_.PrintNfe(note_, "Padrao", "", "");
    EXPECT_EQ(viewersMade_, 1);
    ASSERT_EQ(output_.calls.size(), 1u);
    EXPECT_EQ(output_.calls[0].settings.device, report::DeviceType::Printer);
    ASSERT_NE(dm_.GetReport(), nullptr);
    EXPECT_EQ(dm_.GetReport(), dm_.GetVlxViewer()->GetReport());
}

TEST_F(ViewerActionsTest, AMissingTemplateStopsTheActionQuietlyAfterTwoBoxes) {
    // The CCe variant has no template in vm40, which gives one box from the lookup, a second
    // general box, no DANFE object and no output call.
    dm_.OpenNfe(note_, "Padrao", "CCe", "");
    const std::string missing = TemplateIn("vm40", "RetratoCCe.rtm");
    EXPECT_EQ(userInterface_.boxes, (std::vector<RecordingUserInterface::Box>{
                                        {"information", "Modelo RTM não encontrado: " + missing},
                                        {"information", "Modelo RTM não encontrado."}}));
    EXPECT_EQ(viewersMade_, 0);
    EXPECT_TRUE(output_.calls.empty());
}

TEST_F(ViewerActionsTest, ExportOffersTheNotesNameInItsFolderAndDoesNothingWhenCancelled) {
    // With no saveAnswer set the dialog counts as cancelled; it was offered the note's name with
    // .pdf, in the note's folder.
    dm_.ExportToPdfNfe(note_, "Padrao", "", "");
    EXPECT_EQ(userInterface_.saveQuestions,
              (std::vector<RecordingUserInterface::SaveQuestion>{
                  {"Exportar para PDF", Folder() + "nota.pdf", "Arquivos PDF|*.pdf"}}));
    EXPECT_TRUE(output_.calls.empty());
    EXPECT_TRUE(userInterface_.boxes.empty());
}

TEST_F(ViewerActionsTest, AFailedExportNamesTheFileAndPassesTheFailureOn) {
    userInterface_.saveAnswer = Folder() + "saida.pdf";
    // The output fails with this text; the general box carries it as its detail, and the second
    // box has an empty detail.
    output_.failure = "disco cheio";
    EXPECT_THROW(dm_.ExportToPdfNfe(note_, "Padrao", "", ""), EAbort);
    EXPECT_EQ(userInterface_.boxes,
              (std::vector<RecordingUserInterface::Box>{
                  {"error", "Erro ao visualizar a NFe."},
                  {"error", "Não foi possível exportar o arquivo: " + note_}}));
    // The cause of the general box is its detail.
    EXPECT_EQ(userInterface_.details, (std::vector<std::string>{"disco cheio", ""}));

    userInterface_.boxes.clear();
    const std::string refused = WriteFile("recusada.xml", "<NFe/>");
    // A refused file shows its validity box before the export box.
    EXPECT_THROW(dm_.ExportToPdfNfe(refused, "Padrao", "", ""), EAbort);
    EXPECT_EQ(userInterface_.boxes,
              (std::vector<RecordingUserInterface::Box>{
                  {"information", "Arquivo: " + refused + " não é um arquivo válido"},
                  {"error", "Não foi possível exportar o arquivo: " + refused}}));

    userInterface_.boxes.clear();
    // The refused file set the module's file name and tpImp, so the valid note is loaded again
    // before the next case.
    dm_.loadNfe(note_, "");
    // A line break in the chosen name throws the general Exception, with one box; the detail shows
    // the name with the break as a space.
    userInterface_.saveAnswer = Folder() + "duas\nlinhas.pdf";
    EXPECT_THROW(dm_.ExportToPdfNfe(note_, "Padrao", "", ""), Exception);
    ASSERT_EQ(userInterface_.boxes.size(), 1u);
    EXPECT_EQ(userInterface_.boxes[0].text, "Não foi possível exportar o arquivo: " + note_);
    EXPECT_EQ(userInterface_.details.back(),
              "Nome de arquivo inválido: " + Folder() + "duas linhas.pdf");
}

TEST_F(ViewerActionsTest, ConsoleExportWritesThePdfWithTheNotesVersionAndTpImp) {
    // The PDF's text is read back with pdftotext, and without that tool the test is skipped.
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    // A fresh module, apart from the one loaded in SetUp.
    TDmActions dm;
    NFeFixtureOptions landscape = NoteOptions();
    landscape.tpImp = "2";
    const std::string file = WriteNote("entrada/paisagem.xml", landscape);
    std::filesystem::create_directories(Folder() + "saida");
    const std::string pdf = dm.ExportToPdfConsole(file, Folder() + "saida", "Padrao", "");
    // The PDF takes the note's name inside the given output folder.
    EXPECT_EQ(pdf, Folder() + "saida/paisagem.pdf");
    EXPECT_NE(PdfText(pdf).find("000.001.234"), std::string::npos);
    // The console export picks Paisagem from tpImp 2 and records the written path as SalvarComo.
    EXPECT_EQ(dm.GetVlxNFe().GetPrintSettings().GetParams()->Text(),
              ExpectedParams(TemplateIn("vm40", "Paisagem.rtm"), pdf));
    EXPECT_TRUE(userInterface_.boxes.empty());
}

}  // namespace
}  // namespace trevolan::testing
