/*
 * Saves pictures of the preview window, the designer and a Portuguese question box for people to
 * look at, not for comparison. Each case is skipped unless the screenshot helper is enabled, and
 * every picture goes through that helper, which also gives the output path.
 */
#include <gtest/gtest.h>
#include <QMessageBox>
#include <QTest>

#include "fixtures/test_support.h"
#include "gui_test_support.h"
#include "report/gui/designer_window.h"
#include "report/gui/preview_widget.h"
#include "report/gui/preview_window.h"
#include "report/report.h"

namespace trevolan::report::gui {
namespace {

// Pictures of the preview window and the designer for people to look at.
class Screenshots : public testing::QtTest {
protected:
    void SetUp() override {
        // The skip message names the environment variable that turns on these cases.
        if (!shots_.Enabled()) GTEST_SKIP() << "TREVOLAN_SCREENSHOT_FOLDER is not set";
    }
    void Save(QWidget& window, const QString& name) { shots_.SaveMaximized(window, name); }

    testing::Screenshots shots_;
};

TEST_F(Screenshots, PreviewWindowOfNotesWithTheirOutline) {
    std::unique_ptr<Dataset> notes = testing::NotesDataset();
    Report report;
    report.SetTemplate(testing::NotesTemplate());
    report.BindPipeline("Dados", *notes);
    report.SetTitle("Notas de teste");
    PrintRequest request;
    // Setting the job title gives the preview the same window title that a print from the screen
    // device would have.
    request.jobTitle = report.Title();
    PreviewWindow window(report.Render(), request);
    // The second page is shown so that the outline's current item is not the first one.
    window.Preview().GotoPage(2);
    Save(window, QStringLiteral("preview_notes.png"));
}

TEST_F(Screenshots, PreviewWindowAndDesignerOfThePortraitDanfe) {
    // The template file is read from the source tree.
    std::string path = trevolan::testing::SourceFolder() + "data/Templates/vm40/Danfe/Retrato.rtm";
    Report report;
    report.LoadTemplate(path);
    report.SetTitle("NF-e 000.001.234 série 1");
    PrintRequest request;
    request.jobTitle = report.Title();
    PreviewWindow preview(report.Render(), request);
    Save(preview, QStringLiteral("preview_danfe.png"));

    // The designer receives the report's pipelines and measurer as well as the loaded template.
    DesignerWindow designer(report.Template(), path, &report.Pipelines(), Report::SharedMeasurer());
    DesignerDocument& document = designer.Document();
    for (int band = 0; band < static_cast<int>(document.Bands().size()); ++band) {
        if (document.Bands()[static_cast<std::size_t>(band)].title ==
            QStringLiteral("Cabeçalho de página")) {
            // Selects the element at index 1 in the page header band, so that the picture shows a
            // selection.
            document.Select(band, 1);
        }
    }
    Save(designer, QStringLiteral("designer_danfe.png"));

    // Qt's own buttons, in Portuguese.
    QMessageBox question(QMessageBox::Question, designer.windowTitle(),
                         QStringLiteral("Salvar as alterações do modelo?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &designer);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
    // A short pause after exposure, before the box is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(question.grab().save(shots_.Path(QStringLiteral("designer_question.png"))));
}

}  // namespace
}  // namespace trevolan::report::gui
