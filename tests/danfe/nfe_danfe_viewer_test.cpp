/*
 * Tests the DANFE viewer's three actions (view, export and print) against recording doubles from
 * the shared print test support. The fixture wires one viewer to a RecordingOutput and to a
 * finished counter, so tests can count output calls, read their settings and see which actions
 * complete. Some tests build a local viewer without an output instead, so the report reaches the
 * engine's own screen, front end or PDF file. Every failure is expected to show exactly one
 * message box and then throw EAbort. The create-report hook is expected to run before the output
 * of view and print, but never for export.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "danfe/nfe_danfe_viewer.h"
#include "fixtures/pdf_text.h"
#include "platform/exception.h"
#include "print_test_support.h"

namespace trevolan::testing {
namespace {

// Stands in for the viewer's embedded preview.
class RecordingScreen : public report::ScreenTarget {
public:
    // Appends each document in call order, so a test can check both that nothing arrived before
    // the hook ran and that exactly one document arrived after it.
    void ShowDocument(std::shared_ptr<const report::Document> document) override {
        documents.push_back(std::move(document));
    }
    std::vector<std::shared_ptr<const report::Document>> documents;
};

class NFeDanfeViewerTest : public PrintTest {
protected:
    NFeDanfeViewerTest() {
        // The fixture's actions reach output_ instead of the engine's devices, so output_.calls
        // holds one entry, with its settings, for each output sent.
        viewer_.SetOutput(output_);
        // The failure test expects this count to stay at zero, and the hook test expects one run
        // for each successful action.
        viewer_.SetOnFinished([this](TvlxCustomGovPrint&) { ++finished_; });
    }

    // Extra goes first because, as the parameter tests show, the first of two equal keys wins. For
    // example, "SalvarComo=x.pdf" is added, while a second "ModeloRetrato" placed after the
    // defaults would be ignored. That is why the missing-template case prepends its line.
    static std::string ViewerParams(const std::string& extra = "") {
        return (extra.empty() ? "" : extra + "\r\n") +
               Params({"VersaoManual=4.0", "ImprimirVolume=1", "QtdeCopias=3",
                       "ModeloRetrato=" + DanfeTemplate("retrato.rtm"),
                       "ModeloPaisagem=" + DanfeTemplate("paisagem.rtm")});
    }

    // Records the reports the hook is given, and how many outputs had gone out before.
    void HookReports() {
        viewer_.SetOnCreateReport([this](std::shared_ptr<report::Report> report) {
            // Taking the count here shows how many outputs had already gone out when the hook ran.
            // The hook test expects {0, 1}: view's hook runs before any output, and print's hook
            // runs after view's single output.
            outputsBeforeHook_.push_back(output_.calls.size());
            hooked_.push_back(std::move(report));
        });
    }

    // None of the tests pass this to a viewer, yet they read its boxes and details, so messages
    // are expected to reach it for as long as it exists.
    RecordingUserInterface userInterface_;
    RecordingOutput output_;
    TvlxNFeDanfeViewer viewer_;
    std::vector<std::shared_ptr<report::Report>> hooked_;
    std::vector<std::size_t> outputsBeforeHook_;
    int finished_ = 0;
};

TEST_F(NFeDanfeViewerTest, FailuresBecomeBoxesAndTheSilentAbort) {
    NFeFixtureOptions refused = NoteOptions();
    // Gives the note a status and reason other than the fixture's defaults, so that the viewer
    // refuses it as not authorised.
    refused.cStat = "110";
    refused.xMotivo = "Uso Denegado";
    const std::string refusedXml = MakeSignedNFe(refused).xml;
    // Information cases carry their own specific text. Every other failure shares the general
    // error text and puts the failure's own message in details.
    const struct {
        const char* name;
        std::string xml;
        std::string params;
        RecordingUserInterface::Box box;
    } cases[] = {
        {"a refused invoice",
         refusedXml,
         ViewerParams(),
         {"information", "Danfe não autorizada para Impressão."}},
        {"an empty XML",
         "",
         ViewerParams(),
         {"information", "XML para impressão da Danfe está vazio."}},
        {"a missing template",
         Note().xml,
         "ModeloRetrato=/nao/existe.rtm\r\n" + ViewerParams(),
         {"information", "Arquivo /nao/existe.rtm não encontrado."}},
        {"no ImprimirVolume",
         Note().xml,
         Params({"VersaoManual=4.0", "ModeloRetrato=" + DanfeTemplate("retrato.rtm")}),
         {"error", "Erro ao visualizar a NFe."}},
        {"an unsupported manual",
         Note().xml,
         "VersaoManual=4.00\r\n" + ViewerParams(),
         {"error", "Erro ao visualizar a NFe."}},
        {"text that is not XML",
         "<nfeProc><NFe>",
         ViewerParams(),
         {"error", "Erro ao visualizar a NFe."}},
        {"a failing output", Note().xml, ViewerParams(), {"error", "Erro ao visualizar a NFe."}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Cleared on every case so that only the failing-output case makes output_ fail.
        output_.failure.reset();
        // The case is picked by its name. Every use of output_ then fails with this message.
        if (std::string(testCase.name) == "a failing output") output_.failure = "sem impressora";
        // Every case goes through all three actions, so each failure path must look the same for
        // view, export and print.
        for (auto operation : {&TvlxNFeDanfeViewer::DanfeView, &TvlxNFeDanfeViewer::DanfeExportar,
                               &TvlxNFeDanfeViewer::DanfeImprimir}) {
            // Clearing before each action makes the check below expect exactly one box from that
            // action, not one box added to the boxes of earlier actions.
            userInterface_.boxes.clear();
            userInterface_.details.clear();
            // EAbort follows the box that was already shown, so the caller gets no second message.
            EXPECT_THROW((viewer_.*operation)(testCase.xml, testCase.params), EAbort);
            EXPECT_EQ(userInterface_.boxes, std::vector<RecordingUserInterface::Box>{testCase.box});
            // The general error box carries the failure's own message as its detail.
            if (testCase.box.kind == "error") {
                ASSERT_EQ(userInterface_.details.size(), 1u);
                EXPECT_NE(userInterface_.details[0], "");
            }
        }
        // The details left here come from the last action run, which is print. In the
        // failing-output case they must hold exactly the output's own message.
        if (output_.failure) {
            EXPECT_EQ(userInterface_.details, std::vector<std::string>{"sem impressora"});
        }
    }
    // No case completes an action, and even the failing-output case leaves no recorded output
    // call.
    EXPECT_EQ(finished_, 0);
    EXPECT_TRUE(output_.calls.empty());
}

// The hook points the engine's screen output at the embedded preview.
TEST_F(NFeDanfeViewerTest, DanfeViewSendsOneCopyToTheScreenAfterTheHook) {
    RecordingScreen screen;
    // This viewer has no SetOutput, so the report uses its own screen device, and the hook
    // redirects that device to screen.
    TvlxNFeDanfeViewer viewer;
    viewer.SetOnCreateReport([&](std::shared_ptr<report::Report> report) {
        // The screen is still empty when the hook runs, which proves the hook comes before
        // rendering.
        EXPECT_TRUE(screen.documents.empty());
        report->AttachScreenTarget(&screen);
        hooked_.push_back(std::move(report));
    });
    viewer.DanfeView(Note().xml, ViewerParams());

    ASSERT_EQ(hooked_.size(), 1u);
    EXPECT_EQ(hooked_[0], viewer.GetReport());
    EXPECT_EQ(hooked_[0]->Output().device, report::DeviceType::Screen);
    // Only one copy goes to the screen, although ViewerParams asks for three.
    EXPECT_EQ(hooked_[0]->Output().copies, 1);
    ASSERT_EQ(screen.documents.size(), 1u);
    // The fixture note's number 1234 is printed padded to nine digits, as 000001234.
    EXPECT_NE(DocumentText(*screen.documents[0]).find("Nº 000001234"), std::string::npos);
    EXPECT_TRUE(userInterface_.boxes.empty());
}

TEST_F(NFeDanfeViewerTest, WithoutAHookDanfeViewStillRendersThePages) {
    // The front end is never handed to the viewer, yet it is expected to record the preview of a
    // viewer that has neither a hook nor an output.
    RecordingFrontEnd frontEnd;
    TvlxNFeDanfeViewer viewer;
    viewer.DanfeView(Note().xml, ViewerParams());
    ASSERT_EQ(frontEnd.previews.size(), 1u);
    EXPECT_EQ(frontEnd.previews[0].copies, 1);
    EXPECT_GT(frontEnd.previews[0].pageCount, 0u);
}

TEST_F(NFeDanfeViewerTest, TheHookRunsForViewAndPrintButNotForExport) {
    HookReports();
    viewer_.DanfeView(Note().xml, ViewerParams());
    viewer_.DanfeImprimir(Note().xml, ViewerParams());
    // Export needs a target file, so SalvarComo names one in the test folder.
    viewer_.DanfeExportar(Note().xml, ViewerParams("SalvarComo=" + Folder() + "a.pdf"));
    // There are two hook runs, one for view and one for print. Export adds none.
    ASSERT_EQ(hooked_.size(), 2u);
    EXPECT_EQ(outputsBeforeHook_, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(output_.calls.size(), 3u);
    EXPECT_EQ(output_.calls[0].settings.device, report::DeviceType::Screen);
    EXPECT_EQ(output_.calls[1].settings.device, report::DeviceType::Printer);
    EXPECT_EQ(output_.calls[2].settings.device, report::DeviceType::Pdf);
    // Every successful action counts as finished, including export, which had no hook.
    EXPECT_EQ(finished_, 3);
}

TEST_F(NFeDanfeViewerTest, DanfeImprimirUsesTheCopiesAndThePrinter) {
    const struct {
        std::string extra;
        std::string printer;
        bool dialog;
    } cases[] = {
        {"Impressora=Fila_Fiscal", "Fila_Fiscal", false},
        {"", "FilaDoModelo", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.printer);
        // A fresh viewer and output for each case. The parameter tests show that a printer stays
        // once it has been read, so a shared viewer would carry Fila_Fiscal into the second case.
        TvlxNFeDanfeViewer viewer;
        RecordingOutput output;
        viewer.SetOutput(output);
        viewer.DanfeImprimir(Note().xml, ViewerParams(testCase.extra));
        EXPECT_EQ(output.Only().settings.device, report::DeviceType::Printer);
        EXPECT_EQ(output.Only().settings.printerName, testCase.printer);
        EXPECT_EQ(output.Only().settings.showPrintDialog, testCase.dialog);
        // QtdeCopias=3 from ViewerParams reaches the printer unchanged.
        EXPECT_EQ(output.Only().settings.copies, 3);
    }
}

TEST_F(NFeDanfeViewerTest, DanfeExportarTakesTheFileOfTheCurrentParameters) {
    // PdfText needs the pdftotext tool, so the test skips when it is absent.
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    TvlxNFeDanfeViewer viewer;
    viewer.DanfeExportar(Note().xml, ViewerParams("SalvarComo=" + Folder() + "primeiro.pdf"));
    viewer.DanfeExportar(Note().xml, ViewerParams("SalvarComo=" + Folder() + "segundo.pdf"));
    // A printer or file name read by the bare DANFE object stays after the first read, but the
    // viewer is expected to follow each call's own SalvarComo.
    EXPECT_EQ(viewer.GetSalvarComo(), Folder() + "segundo.pdf");
    // Both files were rendered from the retrato template, which prints this text.
    EXPECT_NE(PdfText(Folder() + "primeiro.pdf").find("MODELO RETRATO"), std::string::npos);
    EXPECT_NE(PdfText(Folder() + "segundo.pdf").find("MODELO RETRATO"), std::string::npos);
}

TEST_F(NFeDanfeViewerTest, DanfeExportarWithoutSalvarComoUsesTheTemplateDevice) {
    viewer_.DanfeExportar(Note().xml, ViewerParams("SalvarComo=" + Folder() + "a.pdf"));
    // This export has no SalvarComo key. The viewer is expected to clear the previous file and
    // leave the device to the template.
    viewer_.DanfeExportar(Note().xml, ViewerParams());
    ASSERT_EQ(output_.calls.size(), 2u);
    // With no file named, the template's device, the screen, is used with one copy and no cancel
    // dialog.
    EXPECT_EQ(output_.calls[1].settings.device, report::DeviceType::Screen);
    EXPECT_EQ(output_.calls[1].settings.copies, 1);
    EXPECT_FALSE(output_.calls[1].settings.showCancelDialog);
    EXPECT_EQ(viewer_.GetSalvarComo(), "");
}

TEST_F(NFeDanfeViewerTest, TheDatasetsStayFilledAfterTheView) {
    viewer_.DanfeView(Note().xml, ViewerParams());
    // After the view, the header dataset keeps its single record and the items dataset keeps the
    // fixture note's three items.
    EXPECT_EQ(viewer_.GetDados().GetDataSource().RecordCount(), 1);
    EXPECT_EQ(viewer_.GetDados().GetDataSourceItens().RecordCount(), 3);
}

// The viewer keeps the shown report while the next file is opened with a fresh reader: the
// shown report still reads the data of its own note.
TEST_F(NFeDanfeViewerTest, AShownReportKeepsItsDataWhenTheReaderIsReplaced) {
    HookReports();
    NFeFixtureOptions other = NoteOptions();
    other.nNF = "98765";
    viewer_.DanfeView(Note().xml, ViewerParams());
    // The second view replaces the viewer's data reader while the first report is still held in
    // hooked_.
    viewer_.DanfeView(MakeSignedNFe(other).xml, ViewerParams());
    ASSERT_EQ(hooked_.size(), 2u);
    // Rendering the first report again after the second view still shows note 1234, so that report
    // reads the data of its own note.
    EXPECT_NE(DocumentText(*hooked_[0]->Render()).find("Nº 000001234"), std::string::npos);
    EXPECT_NE(DocumentText(*hooked_[1]->Render()).find("Nº 000098765"), std::string::npos);
}

}  // namespace
}  // namespace trevolan::testing
