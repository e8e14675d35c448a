/*
 * Tests the report driver that loads a template, binds the datasets to pipelines named after them,
 * and sends the report to the screen, a printer, a PDF file or the designer. The fixture gives the
 * driver a RecordingOutput, five one-record datasets and the retrato template, so most tests read
 * a single recorded call. Further tests check CheckParams' messages and that it runs before any
 * report is built, and the settings each action sends. They also check that without a printer name
 * the template's printer settings stay. Ownership is tested too: a report keeps its datasets alive
 * until it is released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "danfe/print_rb.h"
#include "fixtures/pdf_text.h"
#include "foundation/exceptions/exceptions.h"
#include "print_test_support.h"
#include "report/text/report_error.h"

namespace trevolan::testing {
namespace {

// Five datasets named like the DANFE's, each with one record whose field Valor names its dataset.
DataSourceList MakeDataSources() {
    // Each value reads "valor de <name>", so a template with one field per pipeline shows which
    // dataset fed each field.
    DataSourceList dataSources;
    for (const char* name :
         {"Dados", "DadosItens", "DadosCobranca", "DadosLotesMedicamento", "DadosVeiculosNovos"}) {
        auto dataset = std::make_shared<Dataset>(name);
        // A string field of width 255.
        dataset->AddField("Valor", FieldKind::String, 255);
        dataset->Open();
        dataset->Append();
        dataset->SetFieldValue("Valor", std::string("valor de ") + name);
        // Post stores the appended record before the dataset is handed to the driver.
        dataset->Post();
        dataSources.push_back(std::move(dataset));
    }
    return dataSources;
}

class PrintRBTest : public PrintTest {
protected:
    PrintRBTest() {
        driver_.SetOutput(output_);
        driver_.SetDataSources(MakeDataSources());
        driver_.SetArquivoRtm(DanfeTemplate("retrato.rtm"));
    }

    RecordingOutput output_;
    TvlxPrintRB driver_;
};

TEST_F(PrintRBTest, ABareDriverHasNoCopiesAndNoReport) {
    TvlxPrintRB driver;
    // A bare driver has zero copies, whereas the DANFE object starts with one.
    EXPECT_EQ(driver.GetQtdeCopias(), 0);
    EXPECT_EQ(driver.GetReport(), nullptr);
    EXPECT_TRUE(driver.GetDataSources().empty());
}

TEST_F(PrintRBTest, CheckParamsMessages) {
    const struct {
        bool withDataSources;
        std::string template_;
        std::string message;
    } cases[] = {
        {false, DanfeTemplate("retrato.rtm"), "A propriedade DataSets está vazia"},
        {true, "/nao/existe/Retrato.rtm", "Arquivo /nao/existe/Retrato.rtm não foi encontrado."},
        {true, "", "Arquivo  não foi encontrado."},
        {true, Folder(), "Arquivo " + Folder() + " não foi encontrado."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        TvlxPrintRB driver;
        driver.SetOutput(output_);
        // Only the first case goes without datasets.
        if (testCase.withDataSources) driver.SetDataSources(MakeDataSources());
        driver.SetArquivoRtm(testCase.template_);
        try {
            driver.Exportar();
            FAIL() << "the check passed";
        } catch (const EvlxPrintRBException& error) {
            EXPECT_EQ(error.Message(), testCase.message);
        }
        // The report is still null, which shows that the check fails before any report is built.
        EXPECT_EQ(driver.GetReport(), nullptr) << "a report was built before the check";
    }
    // The shared output_ records nothing from any failed check.
    EXPECT_TRUE(output_.calls.empty());
    // The driver's own exception writes no log line.
    EXPECT_TRUE(ExceptionLogLines().empty());
}

TEST_F(PrintRBTest, CheckParamsPassesWithDataAndTemplate) { EXPECT_TRUE(driver_.CheckParams()); }

TEST_F(PrintRBTest, PipelinesAreNamedAfterTheirDatasets) {
    driver_.SetArquivoRtm(DanfeTemplate("um_campo_por_pipeline.rtm"));
    driver_.SetSalvarComo(Folder() + "pipelines.pdf");
    driver_.Exportar();
    const std::string text = DocumentText(*output_.Only().document);
    for (const char* name :
         {"Dados", "DadosItens", "DadosCobranca", "DadosLotesMedicamento", "DadosVeiculosNovos"}) {
        // The trailing newline ensures that each value fills a whole line of the extracted text.
        EXPECT_NE(text.find(std::string("valor de ") + name + "\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(driver_.GetReport()->Warnings().empty());
    // The first dataset, Dados, becomes the main pipeline.
    EXPECT_EQ(driver_.GetReport()->Pipelines().MainPipeline(), "Dados");
}

TEST_F(PrintRBTest, ExportarSendsOneCopyToThePdfFile) {
    driver_.SetQtdeCopias(3);
    driver_.SetSalvarComo(Folder() + "saida.pdf");
    driver_.Exportar();
    const report::OutputSettings& settings = output_.Only().settings;
    EXPECT_EQ(output_.Only().kind, RecordingOutput::Kind::Print);
    EXPECT_EQ(settings.device, report::DeviceType::Pdf);
    // Only one copy goes to the file, although three were asked for.
    EXPECT_EQ(settings.copies, 1);
    EXPECT_EQ(settings.pdfFileName, Folder() + "saida.pdf");
    EXPECT_FALSE(settings.showPrintDialog);
    EXPECT_FALSE(settings.showCancelDialog);
}

TEST_F(PrintRBTest, VisualizarSendsTheCopiesToTheScreen) {
    driver_.SetQtdeCopias(3);
    driver_.Visualizar();
    EXPECT_EQ(output_.Only().settings.device, report::DeviceType::Screen);
    // The screen receives all three copies.
    EXPECT_EQ(output_.Only().settings.copies, 3);
    EXPECT_GT(output_.Only().document->PageCount(), 0u);
}

TEST_F(PrintRBTest, ImprimirUsesTheNamedPrinterWithoutDialog) {
    driver_.SetQtdeCopias(2);
    driver_.SetImpressora("Fila_Fiscal");
    driver_.Imprimir();
    const report::OutputSettings& settings = output_.Only().settings;
    EXPECT_EQ(settings.device, report::DeviceType::Printer);
    EXPECT_EQ(settings.printerName, "Fila_Fiscal");
    EXPECT_FALSE(settings.showPrintDialog);
    // The driver's two copies override the template's count.
    EXPECT_EQ(settings.copies, 2);
}

TEST_F(PrintRBTest, ImprimirWithoutPrinterKeepsTheTemplateSettings) {
    const struct {
        const char* template_;
        std::string printer;
        bool dialog;
    } cases[] = {
        {"retrato.rtm", "FilaDoModelo", false},
        {"um_campo_por_pipeline.rtm", "", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.template_);
        // output_ is shared across cases, and Only expects a single call.
        output_.calls.clear();
        driver_.SetArquivoRtm(DanfeTemplate(testCase.template_));
        driver_.SetQtdeCopias(4);
        driver_.Imprimir();
        const report::OutputSettings& settings = output_.Only().settings;
        EXPECT_EQ(settings.printerName, testCase.printer);
        EXPECT_EQ(settings.showPrintDialog, testCase.dialog);
        EXPECT_EQ(settings.copies, 4);
    }
}

TEST_F(PrintRBTest, EditarOpensTheDesignerOnTheLoadedTemplate) {
    driver_.Editar();
    EXPECT_EQ(output_.Only().kind, RecordingOutput::Kind::Designer);
    // Once the designer has been opened, the driver's report holds the loaded template's settings.
    EXPECT_EQ(driver_.GetReport()->Template().settings.printerName, "FilaDoModelo");
}

// The engine's own devices: the screen and the designer go to the registered windows, the PDF
// to its file.
TEST_F(PrintRBTest, TheEngineOutputsReachTheWindowsAndTheFile) {
    // Never given to the driver. The screen and the designer are expected to reach it while it
    // exists.
    RecordingFrontEnd frontEnd;
    TvlxPrintRB driver;
    driver.SetDataSources(MakeDataSources());
    driver.SetArquivoRtm(DanfeTemplate("um_campo_por_pipeline.rtm"));
    driver.SetQtdeCopias(3);

    driver.Visualizar();
    ASSERT_EQ(frontEnd.previews.size(), 1u);
    EXPECT_EQ(frontEnd.previews[0].copies, 3);
    EXPECT_NE(frontEnd.previews[0].text.find("valor de DadosItens"), std::string::npos);

    driver.Editar();
    EXPECT_EQ(frontEnd.designers, 1);

    driver.SetSalvarComo(Folder() + "saida/danfe.pdf");
    // The folder is created before the export, because the driver is not expected to create it.
    std::filesystem::create_directories(Folder() + "saida");
    driver.Exportar();
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(Folder() + "saida")) {
        written.push_back(entry.path().filename());
    }
    // Exactly one file, with the given name, is written to the folder.
    EXPECT_EQ(written, std::vector<std::string>{"danfe.pdf"});
    if (PdfToolsInstalled()) {
        EXPECT_NE(PdfText(Folder() + "saida/danfe.pdf").find("valor de DadosVeiculosNovos"),
                  std::string::npos);
    }
}

TEST_F(PrintRBTest, WithoutWindowsTheScreenAndTheDesignerFail) {
    TvlxPrintRB driver;
    driver.SetDataSources(MakeDataSources());
    driver.SetArquivoRtm(DanfeTemplate("um_campo_por_pipeline.rtm"));
    // Without a front end, the screen and the designer throw ReportError.
    EXPECT_THROW(driver.Visualizar(), report::ReportError);
    EXPECT_THROW(driver.Editar(), report::ReportError);
}

TEST_F(PrintRBTest, AReportKeepsTheDataItReads) {
    driver_.Visualizar();
    std::shared_ptr<report::Report> first = driver_.GetReport();
    // A weak_ptr observes the dataset without keeping it alive.
    std::weak_ptr<Dataset> firstDados = driver_.GetDataSources().front();
    driver_.SetDataSources(MakeDataSources());
    // After the driver's datasets are replaced, the first report still keeps its own datasets
    // alive.
    ASSERT_FALSE(firstDados.expired());
    first.reset();
    driver_.Visualizar();
    // Once the test's handle is released, the next Visualizar replaces the driver's report, and
    // the old datasets are freed.
    EXPECT_TRUE(firstDados.expired());
}

}  // namespace
}  // namespace trevolan::testing
