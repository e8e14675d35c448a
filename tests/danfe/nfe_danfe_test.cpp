/*
 * Tests of the DANFE printing object, whose actions load the note into the reader's datasets,
 * build a report from a template and hand it to an output. A recording output captures each call,
 * so most tests read back the document's text, picture widths and print settings without printing;
 * some write a real PDF and read it back, and one prints to a CUPS scheduler of the test's own.
 * Parameters are CR LF separated key=value lines. The tests pin the order of an action: the
 * data-loaded event, then the output, then the finished event and the clearing of the datasets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "danfe/nfe_danfe.h"
#include "fixtures/cups_scheduler.h"
#include "fixtures/pdf_text.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/scoped_environment.h"
#include "platform/exception.h"
#include "print_test_support.h"

namespace trevolan::testing {
namespace {

// The ending of the exception-log line expected when a logo is rejected through the picture loader
// or the template has no logo image.
constexpr const char* kLogoMessage =
    "EvlxNFeReportException : Não foi possível encontrar o logtipo da empresa ppimage1 .";

class NFeDanfeTest : public PrintTest {
protected:
    // The fixture's object writes through the recording output, so its actions capture the
    // document instead of printing it.
    NFeDanfeTest() { danfe_.SetOutput(output_); }

    // The recording output writes nothing; SalvarComo only names the file.
    std::string BaseParams() const {
        // SalvarComo comes first, ahead of the template keys.
        return "SalvarComo=" + Folder() + "danfe.pdf\r\n" + TemplateParams();
    }
    std::string TemplateParams() const {
        // Volumes printed, manual 4.0, and the test templates for both orientations.
        return Params({"ImprimirVolume=1", "VersaoManual=4.0",
                       "ModeloRetrato=" + DanfeTemplate("retrato.rtm"),
                       "ModeloPaisagem=" + DanfeTemplate("paisagem.rtm")});
    }

    // Exports the fixture note through the recording output and returns the document's text.
    std::string ExportText(const std::string& extraParams = "") {
        danfe_.SetXML(Note().xml);
        danfe_.SetParams(extraParams + "\r\n" + BaseParams());
        danfe_.Exportar();
        // The document of the last recorded call is the one this export built.
        return DocumentText(*output_.calls.back().document);
    }

    std::vector<int> ExportPictureWidths(const std::string& logoParams) {
        ExportText(logoParams);
        // The template's own picture is 3 pixels wide, so a width equal to the logo's shows that
        // the logo replaced it.
        return PictureWidths(*output_.calls.back().document);
    }

    // Declared before danfe_, the output is built first and destroyed last, so the object never
    // holds a reference to a dead output.
    RecordingOutput output_;
    TvlxNFeDanfe danfe_;
};

TEST_F(NFeDanfeTest, ExportarWritesTheDanfeAsPdf) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    // A separate object with no output set writes a real PDF to SalvarComo.
    TvlxNFeDanfe danfe;
    danfe.SetXML(Note().xml);
    danfe.SetParams("QtdeCopias=3\r\n" + BaseParams());
    danfe.Exportar();

    const std::string text = PdfText(Folder() + "danfe.pdf");
    EXPECT_NE(text.find("MODELO RETRATO"), std::string::npos) << text;
    // The note number 1234 is printed padded with zeros to nine digits.
    EXPECT_NE(text.find("Nº 000001234"), std::string::npos) << text;
    EXPECT_NE(text.find(Note().accessKey), std::string::npos) << text;
    EXPECT_NE(text.find("Empresa Teste de Tecnologia Ltda"), std::string::npos) << text;
    EXPECT_NE(text.find("Produto de teste numero 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Duplicata 1234-1"), std::string::npos) << text;
}

// A word wider than every text element (a link with its parameters) breaks at the elements'
// edges, in the additional-information box and in its continuation, and the pages show only its
// own characters: read back in order, its pieces join into the word, with no hyphen added.
TEST_F(NFeDanfeTest, AVeryLongWordIsPrintedWholeWithoutAddedHyphens) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    std::string word = "https://www.exemplo.com.br/consulta?chave=";
    // Lower case and digits, so that the labels in capitals around it end its pieces.
    while (word.size() < 1500) word += "abcdeghijkmnopqrstuvwxyz0123456789";
    // Exactly 1500 characters, so the word outgrows the box and must run on into the continuation.
    word.resize(1500);
    std::string xml = Note().xml;
    const std::string additionalInfo = "Documento emitido para testes automatizados.";
    ASSERT_NE(xml.find(additionalInfo), std::string::npos);
    // The word takes the place of the fixture's additional information.
    xml.replace(xml.find(additionalInfo), additionalInfo.size(), word);
    TvlxNFeDanfe danfe;
    danfe.SetXML(xml);
    // The shipped layout, whose boxes are the ones users see; the first line of a key counts.
    danfe.SetParams("ModeloRetrato=" + SourceFolder() +
                    "data/Templates/vm40/Danfe/Retrato.rtm\r\n" + BaseParams());
    danfe.Exportar();

    std::string text;
    // Spaces, line breaks and form feeds are dropped, so the breaks the text extraction inserts at
    // each row do not cut the pieces.
    for (const char c : PdfText(Folder() + "danfe.pdf"))
        if (c != ' ' && c != '\n' && c != '\f') text += c;
    // The characters of the word from where its piece starts; anything else ends the piece.
    const auto pieceAt = [&](std::size_t start) {
        std::size_t end = start;
        while (end < text.size() && word.find(text[end]) != std::string::npos) ++end;
        return text.substr(start, end - start);
    };
    // The box holds the word's start, the continuation (after its heading) the rest.
    const std::size_t box = text.find("https://");
    const std::string heading = "CONTINUAÇÃODASINFORMAÇÕESCOMPLEMENTARES";
    const std::size_t continuation = text.find(heading);
    ASSERT_NE(box, std::string::npos) << text;
    ASSERT_NE(continuation, std::string::npos) << text;
    // Box piece and continuation piece must join into the whole word: nothing lost, nothing
    // inserted.
    EXPECT_EQ(pieceAt(box) + pieceAt(continuation + heading.size()), word) << text;
    // No hyphen character (U+2010) may appear anywhere in the extracted text.
    EXPECT_EQ(text.find("\u2010"), std::string::npos) << text;
}

// A PDF holds only its own document: the note exported again after a note whose names bring
// Cyrillic and Greek glyphs gives the same bytes as before it. The creation date follows
// SOURCE_DATE_EPOCH, so nothing else tells the two exports apart.
TEST_F(NFeDanfeTest, TheSameNoteGivesTheSameBytesWhateverWasExportedBefore) {
    // A fixed creation date, so that only the note's content can change the bytes.
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1700000000");
    std::string otherNote = Note().xml;
    const std::string name = "Empresa Teste de Tecnologia Ltda";
    for (std::size_t at = otherNote.find(name); at != std::string::npos;
         at = otherNote.find(name, at)) {
        otherNote.replace(at, name.size(), "Empresa ЖЩЮЯ ΣΩΨ Ltda");
    }
    // Proves the name was found and replaced.
    ASSERT_NE(otherNote, Note().xml);
    const auto exportPdf = [this](const std::string& xml, const std::string& file) {
        TvlxNFeDanfe danfe;
        danfe.SetXML(xml);
        danfe.SetParams("SalvarComo=" + Folder() + file + "\r\n" + TemplateParams());
        danfe.Exportar();
        return ReadFile(Folder() + file);
    };
    const std::string first = exportPdf(Note().xml, "first.pdf");
    const std::string other = exportPdf(otherNote, "other.pdf");
    const std::string again = exportPdf(Note().xml, "again.pdf");
    // Exporting the note again after the other note must give the same bytes, so no glyph or font
    // state of the other export carries over into later PDFs.
    EXPECT_TRUE(again == first) << "the second export differs from the first";
    EXPECT_FALSE(other == first);
    // The PDF's creation date is the one the fixed epoch gives.
    EXPECT_NE(first.find("D:20231114221320+00'00'"), std::string::npos);
}

TEST_F(NFeDanfeTest, TheActionRunsItsStepsInOrderAndClearsTheDatasets) {
    std::vector<std::string> steps;
    // When the data is loaded, the header holds one record and the items three, and the output has
    // not been called yet.
    danfe_.SetOnAfterCarregarDados([&](TvlxCustomGovPrint& sender) {
        EXPECT_EQ(&sender, &danfe_);
        EXPECT_EQ(danfe_.GetDados().GetDataSource().RecordCount(), 1);
        EXPECT_EQ(danfe_.GetDados().GetDataSourceItens().RecordCount(), 3);
        EXPECT_TRUE(output_.calls.empty());
        steps.push_back("dados");
    });
    // At the end the output has run once and the header dataset is already empty.
    danfe_.SetOnFinished([&](TvlxCustomGovPrint& sender) {
        EXPECT_EQ(&sender, &danfe_);
        EXPECT_EQ(output_.calls.size(), 1u);
        EXPECT_EQ(danfe_.GetDados().GetDataSource().RecordCount(), 0);
        steps.push_back("fim");
    });
    ExportText();
    EXPECT_EQ(steps, (std::vector<std::string>{"dados", "fim"}));
    // After the action, all four datasets remain open, each with no records.
    for (Dataset* dataset :
         {&danfe_.GetDados().GetDataSource(), &danfe_.GetDados().GetDataSourceItens(),
          &danfe_.GetDados().GetDataSourceCobranca(), &danfe_.GetDados().GetDataSourceVolume()}) {
        EXPECT_TRUE(dataset->Active()) << dataset->Name();
        EXPECT_EQ(dataset->RecordCount(), 0) << dataset->Name();
    }
}

TEST_F(NFeDanfeTest, EveryActionRunsTheWholeSequence) {
    const struct {
        const char* name;
        // A pointer to a member action, so one loop runs each of the four.
        void (TvlxNFeDanfe::*action)();
        RecordingOutput::Kind kind;
        report::DeviceType device;
        int copies;
    } cases[] = {
        {"Visualizar", &TvlxNFeDanfe::Visualizar, RecordingOutput::Kind::Print,
         report::DeviceType::Screen, 2},
        {"Imprimir", &TvlxNFeDanfe::Imprimir, RecordingOutput::Kind::Print,
         report::DeviceType::Printer, 2},
        {"Exportar", &TvlxNFeDanfe::Exportar, RecordingOutput::Kind::Print, report::DeviceType::Pdf,
         1},
        {"Editar", &TvlxNFeDanfe::Editar, RecordingOutput::Kind::Designer,
         report::DeviceType::Screen, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordingOutput output;
        TvlxNFeDanfe danfe;
        danfe.SetOutput(output);
        int loaded = 0;
        int finished = 0;
        danfe.SetOnAfterCarregarDados([&](TvlxCustomGovPrint&) { ++loaded; });
        danfe.SetOnFinished([&](TvlxCustomGovPrint&) { ++finished; });
        danfe.SetXML(Note().xml);
        danfe.SetParams("QtdeCopias=2\r\n" + BaseParams());
        (danfe.*testCase.action)();
        EXPECT_EQ(output.Only().kind, testCase.kind);
        EXPECT_EQ(output.Only().settings.device, testCase.device);
        EXPECT_EQ(output.Only().settings.copies, testCase.copies);
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(danfe.GetDados().GetDataSource().RecordCount(), 0);
        // The report title comes from the note's number and series.
        EXPECT_EQ(danfe.GetReport()->Title(), "NF-e 1234 série 1");
    }
}

TEST_F(NFeDanfeTest, AFailedOutputLeavesTheDatasetsFilledAndDoesNotFinish) {
    bool finished = false;
    danfe_.SetOnFinished([&](TvlxCustomGovPrint&) { finished = true; });
    output_.failure = "impressora fora de linha";
    // The output throws, so the finished event never runs and the datasets are not cleared:
    // clearing follows the output.
    EXPECT_THROW(ExportText(), std::runtime_error);
    EXPECT_FALSE(finished);
    EXPECT_EQ(danfe_.GetDados().GetDataSource().RecordCount(), 1);
}

// Without ImprimirVolume the parameters fail to convert before the XML reaches the reader, so
// there is no load event, no XML in the reader and no output.
TEST_F(NFeDanfeTest, MissingImprimirVolumeFailsBeforeTheDataIsTouched) {
    bool loaded = false;
    danfe_.SetOnAfterCarregarDados([&](TvlxCustomGovPrint&) { loaded = true; });
    danfe_.SetXML(Note().xml);
    danfe_.SetParams("ModeloRetrato=" + DanfeTemplate("retrato.rtm"));
    EXPECT_THROW(danfe_.Exportar(), EConvertError);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(danfe_.GetDados().GetXml(), "");
    EXPECT_TRUE(output_.calls.empty());
}

TEST_F(NFeDanfeTest, TheDatasetsBecomeTheFivePipelines) {
    ExportText();
    const std::shared_ptr<report::Report>& report = danfe_.GetReport();
    ASSERT_NE(report, nullptr);
    const report::PipelineSet& pipelines = report->Pipelines();
    // Five pipelines, including the medicine-lot and new-vehicle data; the volume dataset is not
    // offered as a pipeline.
    EXPECT_EQ(pipelines.Count(), 5u);
    for (const char* name :
         {"Dados", "DadosItens", "DadosCobranca", "DadosLotesMedicamento", "DadosVeiculosNovos"}) {
        EXPECT_NE(pipelines.Find(name), nullptr) << name;
    }
    EXPECT_EQ(pipelines.Find("vol"), nullptr);
    EXPECT_EQ(pipelines.MainPipeline(), "Dados");
    // The failure message reads the first warning only when the list is not empty.
    EXPECT_TRUE(report->Warnings().empty()) << report->Warnings().front();
}

TEST_F(NFeDanfeTest, TheNoteChoosesPortraitOrLandscape) {
    EXPECT_NE(ExportText().find("MODELO RETRATO"), std::string::npos);

    NFeFixtureOptions landscape = NoteOptions();
    // tpImp 2 chooses the landscape template.
    landscape.tpImp = "2";
    danfe_.SetXML(MakeSignedNFe(landscape).xml);
    danfe_.SetParams(BaseParams());
    danfe_.Exportar();
    EXPECT_NE(DocumentText(*output_.calls.back().document).find("MODELO PAISAGEM"),
              std::string::npos);
}

// The object may run a second action without VersaoManual: the kept reader and its data
// sources stay alive and give the second DANFE its values.
TEST_F(NFeDanfeTest, ASecondActionWithoutVersaoManualKeepsTheReader) {
    ExportText();
    TvlxNFeDanfeDados* reader = &danfe_.GetDados();
    // Only ImprimirVolume is given this time, so the second export relies on the reader the first
    // one created.
    danfe_.SetParams(Params({"ImprimirVolume=1"}));
    danfe_.Exportar();
    // The same reader object, still able to fill the items of the second document.
    EXPECT_EQ(&danfe_.GetDados(), reader);
    EXPECT_NE(DocumentText(*output_.calls.back().document).find("Produto de teste numero 2"),
              std::string::npos);
}

TEST_F(NFeDanfeTest, EachOutputReplacesTheReportItBuiltBefore) {
    ExportText();
    const std::weak_ptr<report::Report> first = danfe_.GetReport();
    ExportText();
    // Once the weak pointer has expired, nothing holds the first report after the second output.
    EXPECT_TRUE(first.expired()) << "the driver kept the replaced report";
    EXPECT_NE(danfe_.GetReport(), nullptr);
}

TEST_F(NFeDanfeTest, AbsentFraseContingenciaGivesAnEmptyPhrase) {
    NFeFixtureOptions contingency = NoteOptions();
    // tpEmis 2 marks the note as issued in contingency, the case that carries the phrase.
    contingency.tpEmis = "2";
    const std::string xml = MakeSignedNFe(contingency).xml;
    const struct {
        std::string extra;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"FraseContingencia=Impresso em contingência FS", "Impresso em contingência FS"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        // A text that no phrase can equal tells an event that never ran from an empty phrase.
        std::string phrase = "not filled";
        danfe_.SetOnAfterCarregarDados([&](TvlxCustomGovPrint&) {
            // Read inside the event, because the datasets are empty once the action ends.
            phrase = danfe_.GetDados().GetDataSource().FieldValue("FraseContingencia");
        });
        danfe_.SetXML(xml);
        // Manual 3.0 chooses that version's reader for this note.
        danfe_.SetParams(testCase.extra + "\r\nVersaoManual=3.0\r\n" + BaseParams());
        danfe_.Exportar();
        EXPECT_EQ(phrase, testCase.expected);
    }
}

TEST_F(NFeDanfeTest, AGoodJpgLogoIsPlaced) {
    // A valid 24 by 12 JPEG is placed at its own width and logs nothing.
    const std::string logo = WriteFile("logo.jpg", SolidJpeg(24, 12, {128}));
    EXPECT_EQ(ExportPictureWidths("LogotipoEmitente=" + logo), std::vector<int>{24});
    EXPECT_TRUE(ExceptionLogLines().empty());
}

// Any name but ".jpg" goes through the picture loader, which reads the usual logo formats by their
// first bytes.
TEST_F(NFeDanfeTest, LogosInTheUsualFormatsArePlacedThroughThePictureLoader) {
    const struct {
        const char* name;
        std::string bytes;
        int width;
    } cases[] = {
        {"logo.png", SolidPng(30, 10), 30},
        {"logo.bmp", SolidBmp(31, 10, {0, 90, 160}), 31},
        {"logo.gif", SolidGif(32, 10, {0, 90, 160}), 32},
        {"logo.jpeg", SolidJpeg(33, 10, {128}), 33},
        {"logo", SolidBmp(34, 10, {0, 90, 160}), 34},
    };
    for (const auto& logo : cases) {
        SCOPED_TRACE(logo.name);
        EXPECT_EQ(ExportPictureWidths("LogotipoEmitente=" + WriteFile(logo.name, logo.bytes)),
                  std::vector<int>{logo.width});
    }
    EXPECT_TRUE(ExceptionLogLines().empty());
}

// The template's own picture is 3 pixels wide.
TEST_F(NFeDanfeTest, ALogoThatCannotBePlacedKeepsTheTemplatePicture) {
    // Only the first 40 bytes of a JPEG, a damaged file.
    WriteFile("damaged.jpg", SolidJpeg(24, 12, {128}).substr(0, 40));
    WriteFile("upper.JPG", SolidJpeg(24, 12, {128}));
    WriteFile("huge.png", PngDeclaringSize(20000, 20000));
    WriteFile("huge.jpeg", JpegDeclaringSize(30000, 30000));
    WriteFile("huge.jpg", JpegDeclaringSize(30000, 30000));
    for (const char* fifo : {"fifo.png", "fifo.jpg"}) {
        // FIFOs in the test folder; reading one would wait for a writer that never comes.
        ASSERT_EQ(::mkfifo((Folder() + fifo).c_str(), 0600), 0);
    }
    const struct {
        std::string logo;
        std::vector<int> widths;
        std::size_t logLines;
    } cases[] = {
        {Folder() + "missing.jpg", {3}, 0},
        {Folder() + "damaged.jpg", {3}, 0},
        {Folder() + "missing.png", {3}, 1},
        {Folder() + "missing.JPG", {3}, 1},
        {Folder() + "logo.bmp", {3}, 1},
        // Any extension other than ".jpg" goes through the picture loader, which reads it.
        {Folder() + "upper.JPG", {24}, 0},
        // Past a logo's bounds nothing is decoded, on either road: a header that declares a huge
        // picture, a FIFO (which would block the export forever), a device (which never ends).
        {Folder() + "huge.png", {3}, 1},
        {Folder() + "huge.jpeg", {3}, 1},
        {Folder() + "huge.jpg", {3}, 0},
        {Folder() + "fifo.png", {3}, 1},
        {Folder() + "fifo.jpg", {3}, 0},
        {"/dev/zero", {3}, 1},
    };
    // The log grows over all the cases, so each check compares against the running sum of the
    // lines expected so far.
    std::size_t expectedLines = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.logo);
        EXPECT_EQ(ExportPictureWidths("LogotipoEmitente=" + testCase.logo), testCase.widths);
        expectedLines += testCase.logLines;
        const std::vector<std::string> lines = ExceptionLogLines();
        ASSERT_EQ(lines.size(), expectedLines);
        if (testCase.logLines == 1) {
            EXPECT_TRUE(lines.back().ends_with(kLogoMessage)) << lines.back();
        }
    }
}

TEST_F(NFeDanfeTest, ATemplateWithoutTheLogoImageLogsOnce) {
    // The logo file is valid; the line is logged because the template has no image to receive it.
    WriteFile("logo.jpg", SolidJpeg(24, 12, {128}));
    danfe_.SetXML(Note().xml);
    danfe_.SetParams(
        Params({"ImprimirVolume=1", "VersaoManual=4.0", "SalvarComo=" + Folder() + "danfe.pdf",
                "LogotipoEmitente=" + Folder() + "logo.jpg",
                "ModeloRetrato=" + DanfeTemplate("sem_logotipo.rtm")}));
    danfe_.Exportar();
    EXPECT_NE(DocumentText(*output_.Only().document).find("MODELO SEM LOGOTIPO"),
              std::string::npos);
    const std::vector<std::string> lines = ExceptionLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(kLogoMessage)) << lines[0];
}

TEST_F(NFeDanfeTest, ExportarWithoutSalvarComoAsksForAFolderNamedAfterTheKey) {
    // With a front end present, the user is asked once for a folder, the PDF is named after the
    // access key, and that path is kept in SalvarComo.
    RecordingFrontEnd frontEnd;
    RecordingUserInterface userInterface;
    userInterface.folderAnswer = Folder() + "escolhida";
    danfe_.SetXML(Note().xml);
    danfe_.SetParams(TemplateParams());
    danfe_.Exportar();
    EXPECT_EQ(userInterface.folderQuestions, 1);
    EXPECT_EQ(output_.Only().settings.pdfFileName,
              Folder() + "escolhida/" + Note().accessKey + ".pdf");
    EXPECT_EQ(danfe_.GetSalvarComo(), Folder() + "escolhida/" + Note().accessKey + ".pdf");
}

TEST_F(NFeDanfeTest, ExportarWithoutSalvarComoAndNoWindowsFails) {
    // With no RecordingFrontEnd in scope the question is never asked: the export throws before any
    // output call.
    RecordingUserInterface userInterface;
    danfe_.SetXML(Note().xml);
    danfe_.SetParams(TemplateParams());
    try {
        danfe_.Exportar();
        FAIL() << "the export went through";
    } catch (const EvlxPrintRBException& error) {
        EXPECT_EQ(error.Message(), "Nenhuma pasta foi informada para exportar o arquivo PDF.");
    }
    EXPECT_EQ(userInterface.folderQuestions, 0);
    EXPECT_TRUE(output_.calls.empty());
}

TEST_F(NFeDanfeTest, ACancelledFolderQuestionEndsSilently) {
    RecordingFrontEnd frontEnd;
    // The recording interface is given no folder answer, so the export ends with EAbort, and
    // SalvarComo stays empty.
    RecordingUserInterface userInterface;
    danfe_.SetXML(Note().xml);
    danfe_.SetParams(TemplateParams());
    EXPECT_THROW(danfe_.Exportar(), EAbort);
    EXPECT_EQ(userInterface.folderQuestions, 1);
    EXPECT_TRUE(output_.calls.empty());
    EXPECT_EQ(danfe_.GetSalvarComo(), "");
}

// Direct printing through the engine, to a scheduler of the test's own.
class NFeDanfePrintJobTest : public NFeDanfeTest {
protected:
    static void SetUpTestSuite() {
        // One scheduler serves the whole suite, with a single queue named "Arquivo" that the test
        // prints to.
        scheduler_ = std::make_unique<CupsScheduler>(std::vector<CupsQueue>{{"Arquivo", true}});
    }
    static void TearDownTestSuite() { scheduler_.reset(); }
    void SetUp() override {
        // Without a scheduler to connect to, each test of the suite is skipped with the reason the
        // scheduler gives.
        if (!scheduler_->Connect()) {
            GTEST_SKIP() << "no CUPS scheduler for the test: " << scheduler_->Problem();
        }
    }

    static std::unique_ptr<CupsScheduler> scheduler_;
};

std::unique_ptr<CupsScheduler> NFeDanfePrintJobTest::scheduler_;

TEST_F(NFeDanfePrintJobTest, ThePrintJobIsNamedAfterTheNote) {
    TvlxNFeDanfe danfe;
    danfe.SetXML(Note().xml);
    danfe.SetParams("Impressora=Arquivo\r\n" + TemplateParams());
    // The jobs are counted before printing, so the new job is the one at the count plus one.
    const int jobs = scheduler_->JobCount();
    danfe.Imprimir();

    ASSERT_EQ(scheduler_->JobCount(), jobs + 1);
    const CupsJob job = scheduler_->FinishedJob(jobs + 1);
    EXPECT_EQ(job.printer, "Arquivo");
    // The job is titled like the report, from the note's number and series.
    EXPECT_EQ(job.title, "NF-e 1234 série 1");
}

}  // namespace
}  // namespace trevolan::testing
