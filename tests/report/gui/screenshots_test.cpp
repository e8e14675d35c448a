#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <cstdlib>

#include "fixtures/test_support.h"
#include "gui_test_support.h"
#include "report/gui/designer_window.h"
#include "report/gui/preview_widget.h"
#include "report/gui/preview_window.h"
#include "report/report.h"

namespace trevolan::report::gui {
namespace {

// Pictures of the preview window and the designer for people to look at, written only when
// TREVOLAN_SCREENSHOT_FOLDER names a folder (scripts/screenshots.sh runs this under Xvfb).
class Screenshots : public testing::QtTest {
protected:
    void SetUp() override {
        const char* folder = std::getenv("TREVOLAN_SCREENSHOT_FOLDER");
        if (folder == nullptr || *folder == '\0') {
            GTEST_SKIP() << "TREVOLAN_SCREENSHOT_FOLDER is not set";
        }
        folder_ = QDir(QString::fromLocal8Bit(folder));
    }

    // The window as the user first sees it: maximised on the whole screen (there may be no
    // window manager to do it), with its first view in place.
    void Save(QWidget& window, const QString& name) {
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(400);
        QString path = folder_.filePath(name);
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }

    QDir folder_;
};

TEST_F(Screenshots, PreviewWindowOfNotesWithTheirOutline) {
    std::unique_ptr<Dataset> notes = testing::NotesDataset();
    Report report;
    report.SetTemplate(testing::NotesTemplate());
    report.BindPipeline("Dados", *notes);
    report.SetTitle("Notas de teste");
    PrintRequest request;
    request.jobTitle = report.Title();
    PreviewWindow window(report.Render(), request);
    window.Preview().GotoPage(2);
    Save(window, QStringLiteral("preview_notes.png"));
}

TEST_F(Screenshots, PreviewWindowAndDesignerOfThePortraitDanfe) {
    std::string path = trevolan::testing::SourceFolder() + "data/Templates/vm40/Danfe/Retrato.rtm";
    Report report;
    report.LoadTemplate(path);
    report.SetTitle("NF-e 000.001.234 série 1");
    PrintRequest request;
    request.jobTitle = report.Title();
    PreviewWindow preview(report.Render(), request);
    Save(preview, QStringLiteral("preview_danfe.png"));

    DesignerWindow designer(report.Template(), path, &report.Pipelines(), Report::SharedMeasurer());
    DesignerDocument& document = designer.Document();
    for (int band = 0; band < static_cast<int>(document.Bands().size()); ++band) {
        if (document.Bands()[static_cast<std::size_t>(band)].title ==
            QStringLiteral("Cabeçalho de página")) {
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
    QTest::qWait(200);
    EXPECT_TRUE(question.grab().save(folder_.filePath(QStringLiteral("designer_question.png"))));
}

}  // namespace
}  // namespace trevolan::report::gui
