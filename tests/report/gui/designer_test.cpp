#include "report/gui/designer_window.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "fixtures/test_support.h"
#include "gui_test_support.h"
#include "report/gui/designer_canvas.h"
#include "report/gui/preview_widget.h"
#include "report/gui/preview_window.h"
#include "report/gui/qt_front_end.h"
#include "report/report.h"
#include "report/template/template_reader.h"
#include "report/template/template_writer.h"

namespace trevolan::report::gui {
namespace {

using testing::Trigger;

// The index of a band in the designer by its title.
int BandNamed(const DesignerDocument& document, const QString& title) {
    const std::vector<DesignerBand>& bands = document.Bands();
    auto found = std::find_if(bands.begin(), bands.end(),
                              [&title](const DesignerBand& band) { return band.title == title; });
    return found == bands.end() ? -1 : static_cast<int>(found - bands.begin());
}

const TextRun* RunWithText(const Page& page, const std::string& text) {
    for (const DisplayItem& item : page.items) {
        if (const auto* run = std::get_if<TextRun>(&item); run != nullptr && run->text == text) {
            return run;
        }
    }
    return nullptr;
}

class DesignerTest : public testing::QtTest {
protected:
    void SetUp() override {
        path_ = folder_.Path() + "notas.rtm";
        TemplateWriter::WriteFile(testing::NotesTemplate(), path_);
        pipelines_.Bind("Dados", *notes_);
    }

    std::unique_ptr<DesignerWindow> OpenDesigner() {
        auto window = std::make_unique<DesignerWindow>(TemplateReader::ReadFile(path_), path_,
                                                       &pipelines_, Report::SharedMeasurer());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    trevolan::testing::TemporaryFolder folder_;
    std::string path_;
    std::unique_ptr<Dataset> notes_ = testing::NotesDataset();
    PipelineSet pipelines_;
};

// The whole road: load, move by the keyboard, save, read back, render at the new place.
TEST_F(DesignerTest, KeyboardMoveIsSavedAndTheSavedTemplateRendersThere) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    DesignerCanvas& canvas = window->Canvas();
    int detail = BandNamed(document, QStringLiteral("Detalhe"));
    ASSERT_GE(detail, 0);

    // A click on the element selects it.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier,
                      canvas.ElementRect(detail, 0).center());
    ASSERT_NE(document.Selected(), nullptr);
    EXPECT_EQ(document.Selected()->name, "ppNumero");
    EXPECT_EQ(window->Tree().currentItem()->text(0), QStringLiteral("ppNumero"));

    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Down);
    QTest::keyClick(&canvas, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&canvas, Qt::Key_Right, Qt::ShiftModifier);
    BoxMm expected{1.1, 2.5, 60.5, 7};
    EXPECT_NEAR(document.Selected()->box.left, expected.left, 1e-9);
    EXPECT_NEAR(document.Selected()->box.top, expected.top, 1e-9);
    EXPECT_NEAR(document.Selected()->box.width, expected.width, 1e-9);
    EXPECT_TRUE(document.Modified());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));

    Trigger(*window, "save");
    EXPECT_FALSE(document.Modified());
    window.reset();

    ReportTemplate saved = TemplateReader::ReadFile(path_);
    const Element* moved = saved.FindElement("ppNumero");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->box.left, expected.left, 1e-9);
    EXPECT_NEAR(moved->box.top, expected.top, 1e-9);
    EXPECT_NEAR(moved->box.width, expected.width, 1e-9);

    Report report;
    report.LoadTemplate(path_);
    report.BindPipeline("Dados", *notes_);
    std::shared_ptr<const Document> rendered = report.Render();
    ASSERT_EQ(rendered->PageCount(), 3u);
    const TextRun* number = RunWithText(rendered->Pages()[0], "000.001.234");
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->box.x, (saved.settings.margins.left + expected.left) * PointsPerMillimetre,
                0.01);
    EXPECT_NEAR(number->box.width, expected.width * PointsPerMillimetre, 0.01);
}

TEST_F(DesignerTest, DraggingMovesAndTheHandleResizes) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    DesignerCanvas& canvas = window->Canvas();
    int header = BandNamed(document, QStringLiteral("Cabeçalho de página"));
    QRect title = canvas.ElementRect(header, 0);
    double pixelsPerMm = canvas.PixelsPerMillimetre();

    QPoint start = title.center();
    QPoint end = start + QPoint(static_cast<int>(std::lround(10 * pixelsPerMm)), 0);
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&canvas, end);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_NEAR(document.Selected()->box.left, 10, 0.15);
    EXPECT_NEAR(document.Selected()->box.top, 0, 1e-9);

    QRect moved = canvas.ElementRect(header, 0);
    QPoint corner(moved.right() + 1, moved.bottom() + 1);
    QPoint further = corner + QPoint(static_cast<int>(std::lround(5 * pixelsPerMm)),
                                     static_cast<int>(std::lround(2 * pixelsPerMm)));
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(&canvas, further);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, further);
    EXPECT_NEAR(document.Selected()->box.width, 125, 0.3);
    EXPECT_NEAR(document.Selected()->box.height, 10, 0.3);
    EXPECT_NEAR(document.Selected()->box.left, 10, 0.15);
}

TEST_F(DesignerTest, AddsEditsAndDeletesElements) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    int detail = BandNamed(document, QStringLiteral("Detalhe"));
    DesignerCanvas& canvas = window->Canvas();

    // A new element lands where the user clicks, on the grid.
    Trigger(*window, "addDataText");
    EXPECT_TRUE(canvas.Placing());
    QRect band = canvas.BandRect(detail);
    double pixelsPerMm = canvas.PixelsPerMillimetre();
    QPoint click = band.topLeft() + QPoint(static_cast<int>(std::lround(100.2 * pixelsPerMm)),
                                           static_cast<int>(std::lround(20.1 * pixelsPerMm)));
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, click);
    EXPECT_FALSE(canvas.Placing());
    Element* added = document.Selected();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, ElementKind::DataText);
    EXPECT_EQ(added->name, "ppDBText1");
    EXPECT_EQ(document.SelectedBand(), detail);
    EXPECT_DOUBLE_EQ(added->box.left, 100);
    EXPECT_DOUBLE_EQ(added->box.top, 20);
    EXPECT_EQ(document.Template().detail.elements.size(), 4u);
    EXPECT_FALSE(
        window->Tree().findItems(QStringLiteral("ppDBText1"), Qt::MatchRecursive).isEmpty());

    // The property editor offers the bound pipelines and their fields, and writes at once.
    auto* pipeline = window->findChild<QComboBox*>(QStringLiteral("pipeline"));
    auto* field = window->findChild<QComboBox*>(QStringLiteral("field"));
    ASSERT_NE(pipeline, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(pipeline->findText(QStringLiteral("Dados")), -1);
    EXPECT_NE(field->findText(QStringLiteral("Emitente")), -1);
    field->setCurrentText(QStringLiteral("Emitente"));
    EXPECT_EQ(document.Selected()->field, "Emitente");
    auto* masks = window->findChild<QPlainTextEdit*>(QStringLiteral("masks"));
    masks->setPlainText(QStringLiteral("00.000\\-000;0; \n000"));
    EXPECT_EQ(document.Selected()->masks, (std::vector<std::string>{"00.000\\-000;0; ", "000"}));

    // A name another element has is refused with a message, and the old name stays.
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("name"));
    QString refusal;
    testing::WhenModalOpens<QMessageBox>([&refusal](QMessageBox& box) {
        refusal = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    name->setText(QStringLiteral("PPNUMERO"));
    emit name->editingFinished();
    EXPECT_TRUE(refusal.contains(QStringLiteral("PPNUMERO"))) << refusal.toStdString();
    EXPECT_EQ(document.Selected()->name, "ppDBText1");
    EXPECT_EQ(name->text(), QStringLiteral("ppDBText1"));
    name->setText(QStringLiteral("ppEmitente2"));
    emit name->editingFinished();
    EXPECT_EQ(document.Selected()->name, "ppEmitente2");

    document.AddElement(ElementKind::Label, detail);
    EXPECT_EQ(document.Selected()->name, "ppLabel1");
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    text->setPlainText(QStringLiteral("EMITENTE"));
    EXPECT_EQ(document.Selected()->text, "EMITENTE");

    QTest::keyClick(&window->Canvas(), Qt::Key_Delete);
    EXPECT_EQ(document.Selected(), nullptr);
    EXPECT_EQ(document.Template().FindElement("ppLabel1"), nullptr);
    EXPECT_TRUE(window->Tree().findItems(QStringLiteral("ppLabel1"), Qt::MatchRecursive).isEmpty());
    EXPECT_EQ(document.Template().detail.elements.size(), 4u);
}

TEST_F(DesignerTest, PreviewShowsTheEditedTemplateOverTheBoundData) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    document.Select(BandNamed(document, QStringLiteral("Detalhe")), 1);
    document.MoveSelected(20, 0);

    bool seen = false;
    testing::WhenModalOpens<PreviewWindow>([&seen](PreviewWindow& preview) {
        seen = true;
        const Document& shown = *preview.Preview().CurrentDocument();
        EXPECT_EQ(shown.PageCount(), 3u);
        const TextRun* issuer = RunWithText(shown.Pages()[1], "Emitente de Teste Ltda");
        EXPECT_NE(issuer, nullptr);
        if (issuer != nullptr) {
            EXPECT_NEAR(issuer->box.x, (6.35 + 20) * PointsPerMillimetre, 0.01);
        }
        preview.reject();
    });
    Trigger(*window, "preview");
    EXPECT_TRUE(seen);
}

TEST_F(DesignerTest, ClosingWithChangesAsksAndMayLeaveTheFileAlone) {
    std::string before = trevolan::testing::ReadFile(path_);
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    window->Document().Select(BandNamed(window->Document(), QStringLiteral("Detalhe")), 0);
    window->Document().MoveSelected(5, 5);

    bool asked = false;
    testing::WhenModalOpens<QMessageBox>([&asked](QMessageBox& question) {
        asked = true;
        question.button(QMessageBox::Cancel)->click();
    });
    window->reject();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window->isVisible());

    testing::WhenModalOpens<QMessageBox>(
        [](QMessageBox& question) { question.button(QMessageBox::No)->click(); });
    window->reject();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(trevolan::testing::ReadFile(path_), before);
}

TEST_F(DesignerTest, SaveFailuresAreShownAndKeepTheChanges) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    document.Select(BandNamed(document, QStringLiteral("Detalhe")), 0);
    document.EditSelected(QStringLiteral("shift"),
                          [](Element& element) { element.shiftRelativeTo = "ppNumero"; });

    QString shown;
    testing::WhenModalOpens<QMessageBox>([&shown](QMessageBox& box) {
        shown = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(window->SaveTemplate());
    EXPECT_TRUE(shown.contains(QStringLiteral("ppNumero"))) << shown.toStdString();
    EXPECT_TRUE(document.Modified());
}

// The report's designer output opens the designer on the report's template and bound data.
TEST_F(DesignerTest, OpensFromTheReport) {
    ASSERT_TRUE(QtFrontEnd::Install());
    Report report;
    report.LoadTemplate(path_);
    report.BindPipeline("Dados", *notes_);
    bool seen = false;
    testing::WhenModalOpens<DesignerWindow>([&seen](DesignerWindow& designer) {
        seen = true;
        EXPECT_TRUE(designer.windowState() & Qt::WindowMaximized);
        EXPECT_NE(designer.Document().Template().FindElement("ppEmitente"), nullptr);
        EXPECT_EQ(designer.Document().FieldNames("Dados"),
                  (std::vector<std::string>{"Numero", "Emitente"}));
        designer.reject();
    });
    report.ShowDesigner();
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace trevolan::report::gui
