/*
 * Exercises the Report driver API the way a calling program would: load a template, bind data, set
 * output options, and print to a PDF file, a screen target or a registered front end.
 * RecordingFrontEnd and RecordingScreen stand in for windows and only store what they are handed,
 * so the tests can see which route Print took. DriverApiTest loads the DANFE-shaped template and
 * binds its data before each test, and unregisters any front end afterwards. The other tests use
 * their own Report to check error messages, template path lookup, and the template cache that lets
 * reports share one parsed template until the file changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "danfe_shape_data.h"
#include "fixtures/pdf_text.h"
#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "report/report.h"
#include "report/template/template_reader.h"
#include "report/template/template_writer.h"
#include "report/text/report_error.h"
#include "report_fixtures.h"

namespace trevolan::report {
namespace {

using report::testing::MakeDanfeShapeData;
using report::testing::TemplatesFolder;
using trevolan::testing::ProgramFolderOverride;
using trevolan::testing::TemporaryFolder;

// Runs the action and returns the ReportError message, or an empty string when nothing was thrown.
// Callers search that string, so an error that never came shows up as a failed find; exceptions of
// other types are not caught here.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ReportError& error) {
        return error.Message();
    }
    return "";
}

// Receives the calls that Print and ShowDesigner make when no screen target is attached. The copy
// count is read from the report at preview time, to show that output settings travel with it.
class RecordingFrontEnd : public FrontEnd {
public:
    void ShowPreview(Report& report, std::shared_ptr<const Document> document) override {
        previewed = document;
        previewCopies = report.Output().copies;
    }
    void ShowDesigner(Report& report) override { designed = &report; }

    std::shared_ptr<const Document> previewed;
    int previewCopies = 0;
    Report* designed = nullptr;
};

class RecordingScreen : public ScreenTarget {
public:
    // Keeps the last document shown, so a test can tell whether Print went to the attached target.
    void ShowDocument(std::shared_ptr<const Document> document) override { shown = document; }
    std::shared_ptr<const Document> shown;
};

class DriverApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = MakeDanfeShapeData({3}, 2);
        // Every test starts from the same template with its data bound, so the output settings
        // start as the template file saved them.
        report_.LoadTemplate(TemplatesFolder() + "danfe_shape.rtm");
        data_.Bind(report_);
    }
    // The front-end registry outlives each test, while tests register objects on their own stack;
    // clearing it keeps a later test from reaching a destroyed front end.
    void TearDown() override { RegisterFrontEnd(nullptr); }

    report::testing::DanfeShapeData data_;
    Report report_;
};

TEST_F(DriverApiTest, OutputSettingsStartAsTheTemplateHasThemAndTakeOverrides) {
    // Output returns a reference, and the checks after the setters read through it, so each setter
    // must change the live settings.
    const OutputSettings& output = report_.Output();
    EXPECT_EQ(output.device, DeviceType::Screen);
    EXPECT_EQ(output.copies, 2);
    EXPECT_TRUE(output.printerName.empty());
    EXPECT_TRUE(output.showPrintDialog);
    report_.SetDevice(DeviceType::Printer);
    report_.SetCopies(3);
    report_.SetPrinterName("Fila");
    report_.SetShowPrintDialog(false);
    report_.SetPdfFileName("/tmp/x.pdf");
    EXPECT_EQ(output.device, DeviceType::Printer);
    EXPECT_EQ(output.copies, 3);
    EXPECT_EQ(output.printerName, "Fila");
    EXPECT_FALSE(output.showPrintDialog);
    EXPECT_EQ(output.pdfFileName, "/tmp/x.pdf");
    // Loading the template again starts over from its settings.
    report_.LoadTemplate(TemplatesFolder() + "danfe_shape.rtm");
    // The two copies and the Screen device come from the template file, so reloading undoes the
    // overrides set above.
    EXPECT_EQ(report_.Output().copies, 2);
    EXPECT_EQ(report_.Output().device, DeviceType::Screen);
}

TEST_F(DriverApiTest, PdfDeviceWritesTheDocument) {
    // The PDF is checked with the external pdfinfo and pdftotext tools, so without them the test
    // is skipped rather than failed.
    if (!trevolan::testing::PdfToolsInstalled()) {
        GTEST_SKIP() << "pdftotext and pdfinfo are not installed";
    }
    TemporaryFolder folder;
    std::string path = folder.Path() + "danfe.pdf";
    report_.SetDevice(DeviceType::Pdf);
    report_.SetPdfFileName(path);
    report_.Print();
    // The spacing in the search string follows pdfinfo's aligned output; the bound data must fit
    // on one page.
    EXPECT_NE(trevolan::testing::PdfInfo(path).find("Pages:           1"), std::string::npos);
    // Physical layout keeps the words of a line together, so titles, values and the page counter
    // can each be found as a whole string.
    std::string text = trevolan::testing::PdfText(path, trevolan::testing::PdfTextLayout::Physical);
    for (const char* expected : {"DANFE", "PRODUTO DE TESTE NUMERO 3", "000.001.000", "1/1",
                                 "DESTINATÁRIO/REMETENTE", "12.345.678/0001-95"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST_F(DriverApiTest, ScreenGoesToTheAttachedTargetOrThePreviewWindow) {
    // With no front end and no screen target, a Screen print has nowhere to go and must fail with
    // a message asking for a window.
    EXPECT_NE(MessageOf([&] { report_.Print(); }).find("precisa de uma janela"), std::string::npos);

    RecordingFrontEnd frontEnd;
    RegisterFrontEnd(&frontEnd);
    report_.Print();
    ASSERT_NE(frontEnd.previewed, nullptr);
    EXPECT_EQ(frontEnd.previewed->PageCount(), 1u);
    // The preview is handed the two copies that the template asks for.
    EXPECT_EQ(frontEnd.previewCopies, 2);

    RecordingScreen screen;
    report_.AttachScreenTarget(&screen);
    // Clearing the recorded preview lets the next checks show that an attached screen target takes
    // the document instead of the preview window.
    frontEnd.previewed.reset();
    report_.Print();
    EXPECT_NE(screen.shown, nullptr);
    EXPECT_EQ(frontEnd.previewed, nullptr);

    report_.ShowDesigner();
    EXPECT_EQ(frontEnd.designed, &report_);
    // The designer also needs a front end, so once it is unregistered the same call fails.
    RegisterFrontEnd(nullptr);
    EXPECT_NE(MessageOf([&] {
                  report_.ShowDesigner();
              }).find("designer de relatórios precisa de uma janela"),
              std::string::npos);
}

TEST_F(DriverApiTest, FindsElementsByNameAndPutsPicturesOnlyIntoItsOwnImages) {
    // Names are matched without regard to case: the upper-case query finds ppImage1.
    const Element* logo = report_.FindElement("PPIMAGE1");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->name, "ppImage1");
    EXPECT_EQ(report_.FindElement("nada"), nullptr);

    TemporaryFolder folder;
    std::string picture = folder.Write("logo.png", trevolan::testing::SolidPng(40, 26));
    report_.SetPictureFromFile(*logo, picture);
    std::shared_ptr<const Document> document = report_.Render();
    // Counts the Image items on the first page; the single picture set must give exactly one.
    int images = 0;
    for (const DisplayItem& item : document->Pages()[0].items) {
        images += std::holds_alternative<Image>(item) ? 1 : 0;
    }
    EXPECT_EQ(images, 1);

    // A picture file that does not exist fails with a message naming that file.
    EXPECT_NE(MessageOf([&] {
                  report_.SetPictureFromFile(*logo, folder.Path() + "none.png");
              }).find(folder.Path() + "none.png"),
              std::string::npos);
    // This element has the same kind and name as the report's image but is a separate object, so
    // the report must recognise its own elements by identity, not by name.
    Element stranger(ElementKind::Image, "ppImage1", {});
    EXPECT_NE(MessageOf([&] {
                  report_.SetPictureFromFile(stranger, picture);
              }).find("not part of this report"),
              std::string::npos);
}

TEST(DriverApiFailureTest, FailuresNameWhatFailed) {
    Report report;
    // A Report with no template loaded cannot render, and it says so.
    EXPECT_NE(MessageOf([&] { report.Render(); }).find("não tem um modelo carregado"),
              std::string::npos);
    TemporaryFolder folder;
    std::string missing = folder.Path() + "missing.rtm";
    EXPECT_NE(MessageOf([&] { report.LoadTemplate(missing); }).find(missing), std::string::npos);
    std::string bad = folder.Write("bad.rtm", "<Report/>");
    // A file that parses but is not a usable template also fails, with its path in the message.
    EXPECT_NE(MessageOf([&] { report.LoadTemplate(bad); }).find(bad), std::string::npos);

    report.LoadTemplate(TemplatesFolder() + "bindings.rtm");
    report.SetDevice(DeviceType::Pdf);
    // Choosing the PDF device without a file name makes Print fail before anything is written.
    EXPECT_NE(MessageOf([&] { report.Print(); }).find("Nenhum arquivo PDF"), std::string::npos);
    // The output path goes under a regular file as if that file were a folder, so the PDF cannot
    // be created and the message must name the path.
    std::string blocked = folder.Write("plain", "x") + "/out.pdf";
    EXPECT_NE(MessageOf([&] { report.WritePdf(blocked); }).find(blocked), std::string::npos);
}

TEST(DriverApiFailureTest, TemplatePathsMayUseBackslashesAndAnyCaseUnderTheProgramFolder) {
    TemporaryFolder folder;
    // The template sits at a mixed-case path, while the load below asks for it with backslashes
    // and other capitals.
    std::filesystem::create_directories(folder.Path() + "Templates/Danfe");
    std::filesystem::copy_file(TemplatesFolder() + "bindings.rtm",
                               folder.Path() + "Templates/Danfe/Retrato.rtm");
    // Relative template paths are looked up under the program folder, which is redirected to the
    // temporary folder for this object's lifetime.
    ProgramFolderOverride programFolder(folder.Path());
    Report report;
    report.LoadTemplate("templates\\DANFE\\retrato.rtm");
    EXPECT_EQ(report.Template().mainPipeline, "Dados");
    // The designer saves back to the file that was found, spelled as it is on disk.
    EXPECT_EQ(report.TemplatePath(), folder.Path() + "Templates/Danfe/Retrato.rtm");
}

TEST(DriverApiFailureTest, TemplatesAreReadOnceAndAgainWhenTheFileChanges) {
    TemporaryFolder folder;
    std::string path = folder.Path() + "cached.rtm";
    ReportTemplate first = TemplateReader::ReadFile(TemplatesFolder() + "bindings.rtm");
    // The template is written to a fresh path, so its cache entry belongs to this test alone.
    TemplateWriter::WriteFile(first, path);
    Report one;
    Report two;
    one.LoadTemplate(path);
    two.LoadTemplate(path);
    // Two reports loading the same unchanged file share one template object.
    EXPECT_EQ(&one.Template(), &two.Template());

    first.mainPipeline = "Outro";
    first.detail.heightMm = 31;
    TemplateWriter::WriteFile(first, path);
    // Only the report that loads again picks up the rewritten file; the other report keeps the
    // template it was given.
    two.LoadTemplate(path);
    EXPECT_EQ(two.Template().mainPipeline, "Outro");
    EXPECT_EQ(one.Template().mainPipeline, "Dados");
}

// cp -p truncates and rewrites the file and puts back its modification time: the inode, size
// and modification time stay, and only the bytes and the status-change time tell.
TEST(DriverApiFailureTest, ATemplateReplacedInPlaceWithItsSizeAndTimeIsReadAgain) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "cached.rtm";
    ReportTemplate layout = TemplateReader::ReadFile(TemplatesFolder() + "bindings.rtm");
    TemplateWriter::WriteFile(layout, path);
    Report report;
    report.LoadTemplate(path);
    ASSERT_EQ(report.Template().mainPipeline, "Dados");
    struct stat before {};
    // The file's status is recorded before the rewrite, to show afterwards that inode, size and
    // modification time all stayed equal.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    std::string edited = trevolan::testing::ReadFile(path);
    const std::string word = "mainPipeline=\"Dados\"";
    // "Dados" and "Outro" both have five letters, so the rewritten file keeps exactly its old
    // size.
    edited.replace(edited.find(word), word.size(), "mainPipeline=\"Outro\"");
    ASSERT_TRUE(trevolan::testing::PutKeepingTheTime(path, edited,
                                                     trevolan::testing::TimeKeepingCopy::InPlace));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // These asserts make sure the helper really kept inode, size and modification time; only then
    // does the reload below test anything.
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The reload has to notice the change by something other than those three values.
    report.LoadTemplate(path);
    EXPECT_EQ(report.Template().mainPipeline, "Outro");
}

}  // namespace
}  // namespace trevolan::report
