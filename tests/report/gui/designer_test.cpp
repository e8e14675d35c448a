/*
 * Drives the report designer window through Qt Test the way a user would: mouse clicks and drags
 * on the canvas, keys, toolbar actions found by name, and the property editor widgets. Each
 * DesignerTest writes a notes template with an items subreport to a temporary file, binds the
 * notes dataset as Dados, and opens a fresh DesignerWindow on a template read back from that file.
 * The checks go through DesignerDocument, which holds the template, selection, modified flag and
 * undo stack, and through the canvas geometry and element tree kept in step with it. Modal dialogs
 * are answered by callbacks registered with WhenModalOpens before the action that opens them,
 * because that action blocks until the dialog closes. Several tests carry their edits on to the
 * saved file, a rendered Report or the preview.
 */
#include "report/gui/designer_window.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "gui_test_support.h"
#include "report/gui/designer_canvas.h"
#include "report/gui/designer_properties.h"
#include "report/gui/preview_widget.h"
#include "report/gui/preview_window.h"
#include "report/gui/qt_front_end.h"
#include "report/report.h"
#include "report/template/template_reader.h"
#include "report/template/template_writer.h"
#include "report/text/report_error.h"

namespace trevolan::report::gui {
namespace {

using testing::Trigger;

// The index of a band in the designer by its title.
int BandNamed(const DesignerDocument& document, const QString& title) {
    const std::vector<DesignerBand>& bands = document.Bands();
    auto found = std::find_if(bands.begin(), bands.end(),
                              [&title](const DesignerBand& band) { return band.title == title; });
    // Gives -1 when no band has the title; tests check for this before using the result as an
    // index.
    return found == bands.end() ? -1 : static_cast<int>(found - bands.begin());
}

// Returns the first text run whose text matches exactly, or null when there is none.
const TextRun* RunWithText(const Page& page, const std::string& text) {
    for (const DisplayItem& item : page.items) {
        if (const auto* run = std::get_if<TextRun>(&item); run != nullptr && run->text == text) {
            return run;
        }
    }
    return nullptr;
}

// The notes template with a subreport of items in its summary band.
ReportTemplate NotesWithItems() {
    ReportTemplate notes = testing::NotesTemplate();
    Element items(ElementKind::Subreport, "ppItens", {10, 5, 150, 20});
    items.subreport = std::make_unique<Subreport>();
    // The subreport reads its own pipeline, DadosItens, which DesignerTest does not bind.
    items.subreport->pipeline = "DadosItens";
    items.subreport->detail.heightMm = 6;
    Element item(ElementKind::DataText, "ppItem", {0, 0, 80, 5});
    item.field = "Descricao";
    items.subreport->detail.elements.push_back(item);
    Band summary;
    summary.heightMm = 30;
    summary.elements.push_back(std::move(items));
    // A subreport in the summary band gives the designer extra bands, titled after the subreport,
    // that later tests find, delete and restore.
    notes.summary = std::move(summary);
    return notes;
}

class DesignerTest : public testing::QtTest {
protected:
    void SetUp() override {
        path_ = folder_.Path() + "notas.rtm";
        TemplateWriter::WriteFile(NotesWithItems(), path_);
        // Binding makes the Dados pipeline and its fields available to the designer's property
        // editor.
        pipelines_.Bind("Dados", *notes_);
    }

    std::unique_ptr<DesignerWindow> OpenDesigner() {
        // Each window gets a template freshly read from the file, so every test starts from what
        // is saved, and saves write back to path_.
        auto window = std::make_unique<DesignerWindow>(TemplateReader::ReadFile(path_), path_,
                                                       &pipelines_, Report::SharedMeasurer());
        window->show();
        // Waiting until the window is exposed lets the canvas lay out, so the element rectangles
        // used for clicks are real.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    trevolan::testing::TemporaryFolder folder_;
    std::string path_;
    std::unique_ptr<Dataset> notes_ = testing::NotesDataset();
    // Members are destroyed in reverse order, so pipelines_ goes before the notes_ dataset bound
    // to it.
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
    // Element 0 of the detail band is ppNumero; the click hits its centre.
    ASSERT_NE(document.Selected(), nullptr);
    EXPECT_EQ(document.Selected()->name, "ppNumero");
    // The element tree follows the canvas selection.
    EXPECT_EQ(window->Tree().currentItem()->text(0), QStringLiteral("ppNumero"));

    // The expected box below is the result of these five key presses: plain, Ctrl and Shift arrows
    // act differently, and one of them changes the width.
    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Right);
    QTest::keyClick(&canvas, Qt::Key_Down);
    QTest::keyClick(&canvas, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&canvas, Qt::Key_Right, Qt::ShiftModifier);
    BoxMm expected{1.1, 2.5, 60.5, 7};
    EXPECT_NEAR(document.Selected()->box.left, expected.left, 1e-9);
    EXPECT_NEAR(document.Selected()->box.top, expected.top, 1e-9);
    EXPECT_NEAR(document.Selected()->box.width, expected.width, 1e-9);
    // A change marks the document as modified, and the window title shows this with a trailing
    // asterisk.
    EXPECT_TRUE(document.Modified());
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" *")));

    Trigger(*window, "save");
    EXPECT_FALSE(document.Modified());
    // Destroying the window before reading the file shows that the save was complete and does not
    // depend on the open designer.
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
    // The notes dataset fills three pages.
    ASSERT_EQ(rendered->PageCount(), 3u);
    const TextRun* number = RunWithText(rendered->Pages()[0], "000.001.234");
    ASSERT_NE(number, nullptr);
    // Positions in the file are measured from the page margin, so the run's x is the margin plus
    // the new left, converted to points.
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
    // Drag distances come from the canvas scale, rounded to whole pixels, which is why the checks
    // allow up to 0.15 mm.
    double pixelsPerMm = canvas.PixelsPerMillimetre();

    QPoint start = title.center();
    QPoint end = start + QPoint(static_cast<int>(std::lround(10 * pixelsPerMm)), 0);
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&canvas, end);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, end);
    // A 10 mm drag ends with left at 10, so the title started at 0; a horizontal drag leaves top
    // unchanged.
    EXPECT_NEAR(document.Selected()->box.left, 10, 0.15);
    EXPECT_NEAR(document.Selected()->box.top, 0, 1e-9);

    QRect moved = canvas.ElementRect(header, 0);
    // QRect::right and bottom are one pixel inside the rectangle, so adding one lands on the outer
    // corner, where the resize handle is grabbed.
    QPoint corner(moved.right() + 1, moved.bottom() + 1);
    QPoint further = corner + QPoint(static_cast<int>(std::lround(5 * pixelsPerMm)),
                                     static_cast<int>(std::lround(2 * pixelsPerMm)));
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(&canvas, further);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, further);
    // The handle moved 5 by 2 mm while left stayed at 10, so the title grew from 120 × 8 mm to 125
    // × 10 mm without moving.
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
    // The add action only arms the canvas; the element appears on the next click.
    EXPECT_TRUE(canvas.Placing());
    QRect band = canvas.BandRect(detail);
    double pixelsPerMm = canvas.PixelsPerMillimetre();
    // The click falls 100.2 mm by 20.1 mm into the band, and the grid snaps it to 100 and 20.
    QPoint click = band.topLeft() + QPoint(static_cast<int>(std::lround(100.2 * pixelsPerMm)),
                                           static_cast<int>(std::lround(20.1 * pixelsPerMm)));
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, click);
    EXPECT_FALSE(canvas.Placing());
    Element* added = document.Selected();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, ElementKind::DataText);
    // New data texts get the first free default name, ppDBText1.
    EXPECT_EQ(added->name, "ppDBText1");
    EXPECT_EQ(document.SelectedBand(), detail);
    EXPECT_DOUBLE_EQ(added->box.left, 100);
    EXPECT_DOUBLE_EQ(added->box.top, 20);
    // The detail band held three elements before this one was added.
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
    // Choosing a field in the combo writes it to the element at once, with no apply step.
    field->setCurrentText(QStringLiteral("Emitente"));
    EXPECT_EQ(document.Selected()->field, "Emitente");
    auto* masks = window->findChild<QPlainTextEdit*>(QStringLiteral("masks"));
    masks->setPlainText(QStringLiteral("00.000\\-000;0; \n000"));
    // Each line of the masks box becomes one mask, kept verbatim, including its trailing space and
    // escaped hyphen.
    EXPECT_EQ(document.Selected()->masks, (std::vector<std::string>{"00.000\\-000;0; ", "000"}));

    // A name another element has is refused with a message, and the old name stays.
    auto* name = window->findChild<QLineEdit*>(QStringLiteral("name"));
    QString refusal;
    // The handler is set up before the edit, because the refusal box opens while editingFinished
    // is being handled.
    testing::WhenModalOpens<QMessageBox>([&refusal](QMessageBox& box) {
        refusal = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    // PPNUMERO differs from ppNumero only in case, and that is enough for the name to count as
    // taken.
    name->setText(QStringLiteral("PPNUMERO"));
    // setText does not emit editingFinished, so the test emits it to commit the name, as leaving
    // the field would.
    emit name->editingFinished();
    EXPECT_TRUE(refusal.contains(QStringLiteral("PPNUMERO"))) << refusal.toStdString();
    EXPECT_EQ(document.Selected()->name, "ppDBText1");
    // The editor is put back to the old name, so the widget and the element agree.
    EXPECT_EQ(name->text(), QStringLiteral("ppDBText1"));
    name->setText(QStringLiteral("ppEmitente2"));
    emit name->editingFinished();
    EXPECT_EQ(document.Selected()->name, "ppEmitente2");

    // A label added straight through the document becomes the selection and gets the name
    // ppLabel1.
    document.AddElement(ElementKind::Label, detail);
    EXPECT_EQ(document.Selected()->name, "ppLabel1");
    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    text->setPlainText(QStringLiteral("EMITENTE"));
    EXPECT_EQ(document.Selected()->text, "EMITENTE");

    // Delete on the canvas removes the selected label from the template, the selection and the
    // tree, leaving the four elements there were before it was added.
    QTest::keyClick(&window->Canvas(), Qt::Key_Delete);
    EXPECT_EQ(document.Selected(), nullptr);
    EXPECT_EQ(document.Template().FindElement("ppLabel1"), nullptr);
    EXPECT_TRUE(window->Tree().findItems(QStringLiteral("ppLabel1"), Qt::MatchRecursive).isEmpty());
    EXPECT_EQ(document.Template().detail.elements.size(), 4u);
}

// The picture dialog offers the four formats; a picture is read only when it is a regular file of
// a picture's size, so a FIFO or an oversized file is refused with a message and changes nothing.
TEST_F(DesignerTest, PictureImportTakesABitmapAndRefusesFifosAndOversizedFiles) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    document.AddElement(ElementKind::Image, BandNamed(document, QStringLiteral("Detalhe")));
    auto* choose = window->findChild<QPushButton*>(QStringLiteral("choosePicture"));
    auto* properties = window->findChild<DesignerProperties*>();
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(properties, nullptr);

    QStringList filters;
    // The file dialog is rejected, so the button's only effect here is to show its filters.
    testing::WhenModalOpens<QFileDialog>([&filters](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        dialog.reject();
    });
    choose->click();
    // A single filter lists the four formats the loader reads, with both JPEG extensions.
    EXPECT_EQ(filters, QStringList{QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp *.gif)")});

    const std::string bmp =
        folder_.Write("logo.bmp", trevolan::testing::SolidBmp(4, 3, {200, 0, 0}));
    const std::string fifo = folder_.Path() + "logo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // This is one byte over the 20971520-byte limit and holds only zeros; the .gif name does not
    // matter.
    std::string oversized(20 * 1024 * 1024 + 1, '\0');
    const std::string large = folder_.Write("grande.gif", oversized);

    // Imports the path and returns the error shown, if any.
    const auto import = [&](const std::string& path) {
        QString shown;
        QPointer<QTimer> box = testing::WhenModalOpens<QMessageBox>([&shown](QMessageBox& error) {
            shown = error.text();
            error.button(QMessageBox::Ok)->click();
        });
        properties->ImportPicture(QString::fromStdString(path));
        // Deleting the timer stops the watcher when no box opened, as with the valid bitmap.
        // QPointer turns to null if the timer is already gone, and deleting null does nothing.
        delete box.data();
        return shown.toStdString();
    };

    // A valid bitmap imports without any message, and its exact bytes become the picture.
    EXPECT_EQ(import(bmp), "");
    EXPECT_EQ(document.Selected()->picture.bytes, trevolan::testing::ReadFile(bmp));
    // Each refused path gives a message naming it and leaves the earlier bitmap in place.
    for (const std::string& refused : {fifo, large}) {
        SCOPED_TRACE(refused);
        std::string message = import(refused);
        EXPECT_NE(message.find(refused), std::string::npos) << message;
        EXPECT_EQ(document.Selected()->picture.bytes, trevolan::testing::ReadFile(bmp));
    }
}

TEST_F(DesignerTest, PreviewShowsTheEditedTemplateOverTheBoundData) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    // Element 1 of the detail band is the issuer text; it is moved 20 mm right and not saved.
    document.Select(BandNamed(document, QStringLiteral("Detalhe")), 1);
    document.MoveSelected(20, 0);

    bool seen = false;
    // The preview is modal, so its checks run inside the handler while it is open.
    testing::WhenModalOpens<PreviewWindow>([&seen](PreviewWindow& preview) {
        seen = true;
        const Document& shown = *preview.Preview().CurrentDocument();
        EXPECT_EQ(shown.PageCount(), 3u);
        // Index 1 is the second of the three pages, where the issuer must appear at its moved
        // place.
        const TextRun* issuer = RunWithText(shown.Pages()[1], "Emitente de Teste Ltda");
        EXPECT_NE(issuer, nullptr);
        if (issuer != nullptr) {
            // 6.35 mm plus the 20 mm move, converted to points, shows that the preview uses the
            // unsaved edit rather than the file.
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
    // Cancel on the question keeps the window open with its changes.
    testing::WhenModalOpens<QMessageBox>([&asked](QMessageBox& question) {
        asked = true;
        question.button(QMessageBox::Cancel)->click();
    });
    window->reject();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window->isVisible());

    // No discards the changes: the window closes and the file keeps its earlier bytes.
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
    // Element 0 is ppNumero, so this makes it shift relative to itself; the designer accepts the
    // edit but saving refuses it.
    document.EditSelected(QStringLiteral("shift"),
                          [](Element& element) { element.shiftRelativeTo = "ppNumero"; });

    QString shown;
    testing::WhenModalOpens<QMessageBox>([&shown](QMessageBox& box) {
        shown = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    // SaveTemplate reports the failure both by returning false and by showing a message box naming
    // the element.
    EXPECT_FALSE(window->SaveTemplate());
    EXPECT_TRUE(shown.contains(QStringLiteral("ppNumero"))) << shown.toStdString();
    // The unsaved changes are kept, so the user can correct them and save again.
    EXPECT_TRUE(document.Modified());
}

// The report's designer output opens the designer on the report's template and bound data.
TEST_F(DesignerTest, OpensFromTheReport) {
    // Install registers the Qt front end, so that ShowDesigner has a window to open.
    ASSERT_TRUE(QtFrontEnd::Install());
    Report report;
    report.LoadTemplate(path_);
    report.BindPipeline("Dados", *notes_);
    bool seen = false;
    testing::WhenModalOpens<DesignerWindow>([&seen](DesignerWindow& designer) {
        seen = true;
        // The designer opens maximized, on the report's template, and offers the fields of the
        // report's bound pipeline.
        EXPECT_TRUE(designer.windowState() & Qt::WindowMaximized);
        EXPECT_NE(designer.Document().Template().FindElement("ppEmitente"), nullptr);
        EXPECT_EQ(designer.Document().FieldNames("Dados"),
                  (std::vector<std::string>{"Numero", "Emitente"}));
        designer.reject();
    });
    report.ShowDesigner();
    EXPECT_TRUE(seen);
}

// Every change is a step that Ctrl+Z takes back and Ctrl+Y or Ctrl+Shift+Z makes again: a drag
// (one step however many moves), a property typed in, and the delete of a subreport with its
// bands.
TEST_F(DesignerTest, UndoRestoresAMoveAPropertyEditAndADeletedSubreport) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    DesignerCanvas& canvas = window->Canvas();
    const ReportTemplate original = document.Template();
    int header = BandNamed(document, QStringLiteral("Cabeçalho de página"));
    // The shortcuts are sent to the window itself, not to the canvas.
    auto undo = [&window] { QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier); };
    auto redo = [&window] { QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier); };

    QPoint start = canvas.ElementRect(header, 0).center();
    double pixelsPerMm = canvas.PixelsPerMillimetre();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, start);
    // Ten intermediate moves during a single press still make a single undo step.
    for (int millimetres = 1; millimetres <= 10; ++millimetres) {
        QTest::mouseMove(&canvas, start + QPoint(static_cast<int>(std::lround(millimetres * pixelsPerMm)), 0));
    }
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier,
                        start + QPoint(static_cast<int>(std::lround(10 * pixelsPerMm)), 0));
    EXPECT_DOUBLE_EQ(document.Template().FindElement("ppTitulo")->box.left, 10);
    EXPECT_EQ(document.UndoStack().count(), 1);

    auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    // Two text changes in a row on the same property merge into one undo step, so the count goes
    // from 1 to 2, not to 3.
    text->setPlainText(QStringLiteral("NOTAS"));
    text->setPlainText(QStringLiteral("NOTAS FISCAIS"));
    EXPECT_EQ(document.Template().FindElement("ppTitulo")->text, "NOTAS FISCAIS");
    EXPECT_EQ(document.UndoStack().count(), 2);

    int summary = BandNamed(document, QStringLiteral("Sumário"));
    document.Select(summary, 0);
    ASSERT_EQ(document.Selected()->name, "ppItens");
    // Deleting the subreport also removes its detail band and its inner ppItem from the tree.
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(document.Template().FindElement("ppItens"), nullptr);
    EXPECT_EQ(BandNamed(document, QStringLiteral("ppItens: detalhe")), -1);
    EXPECT_TRUE(window->Tree().findItems(QStringLiteral("ppItem"), Qt::MatchRecursive).isEmpty());

    // One undo brings back the subreport with its inner element, band and tree entries, and
    // selects it again.
    undo();
    ASSERT_NE(document.Template().FindElement("ppItem"), nullptr);
    EXPECT_NE(BandNamed(document, QStringLiteral("ppItens: detalhe")), -1);
    EXPECT_FALSE(window->Tree().findItems(QStringLiteral("ppItem"), Qt::MatchRecursive).isEmpty());
    EXPECT_EQ(document.Selected()->name, "ppItens");
    undo();
    EXPECT_EQ(document.Template().FindElement("ppTitulo")->text, "NOTAS DE TESTE");
    undo();
    // After three undos the template equals the one the window opened with, and the document
    // counts as unmodified again.
    EXPECT_EQ(document.Template(), original);
    EXPECT_FALSE(document.Modified());

    // Ctrl+Y redoes the drag, then Ctrl+Shift+Z redoes the text edit; with the document past its
    // saved state again, it is modified.
    redo();
    EXPECT_DOUBLE_EQ(document.Template().FindElement("ppTitulo")->box.left, 10);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document.Template().FindElement("ppTitulo")->text, "NOTAS FISCAIS");
    EXPECT_TRUE(document.Modified());
}

TEST_F(DesignerTest, EscapeLeavesTheDesignerOpen) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    Trigger(*window, "addLabel");
    // The first Escape only cancels the armed placement.
    QTest::keyClick(&window->Canvas(), Qt::Key_Escape);
    EXPECT_FALSE(window->Canvas().Placing());
    // Escape pressed in any of these widgets, the name field included, must not close the designer
    // window.
    for (QWidget* focused : {static_cast<QWidget*>(window.get()),
                             static_cast<QWidget*>(&window->Canvas()),
                             static_cast<QWidget*>(&window->Tree()),
                             static_cast<QWidget*>(window->findChild<QLineEdit*>(QStringLiteral("name")))}) {
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible()) << focused->objectName().toStdString();
    }
}

// Positions are kept to the hundredth of a millimetre, so the file holds "0.3" and not
// "0.30000000000000004"; the file it replaces stays as notas.rtm.bak.
TEST_F(DesignerTest, SavedNumbersArePlainAndTheReplacedFileIsKept) {
    std::string before = trevolan::testing::ReadFile(path_);
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    document.Select(BandNamed(document, QStringLiteral("Detalhe")), 0);
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(&window->Canvas(), Qt::Key_Right, Qt::ControlModifier);
    }
    // At two decimals these values round to 13.6, 2 and 60.12, and the file must hold those short
    // forms.
    document.SetSelectedBox({13.600000000000001, 2.0000000001, 60.123, 7});
    Trigger(*window, "save");
    std::string saved = trevolan::testing::ReadFile(path_);
    EXPECT_NE(saved.find("left=\"13.6\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("width=\"60.12\""), std::string::npos) << saved;
    // No run of seven zeros may appear, which rules out writing either 2.0000000001 or
    // 13.600000000000001 in full.
    EXPECT_EQ(saved.find("0000000"), std::string::npos) << saved;
    // The save keeps the file it replaces as notas.rtm.bak, byte for byte as it was before the
    // designer opened.
    EXPECT_EQ(trevolan::testing::ReadFile(path_ + ".bak"), before);

    // The next save keeps the version this one wrote.
    document.MoveSelected(1, 0);
    Trigger(*window, "save");
    // The .bak follows each save, and now holds what the first save wrote.
    EXPECT_EQ(trevolan::testing::ReadFile(path_ + ".bak"), saved);
}

// A name that is another user's link in a sticky folder everyone may write to is refused before
// the file it leads to is read: no ".bak" copy of that file appears where its owner could read it.
TEST_F(DesignerTest, SavingOverAnotherUsersLinkInASharedFolderCopiesNothing) {
    const std::optional<trevolan::testing::UserIds> nobody = trevolan::testing::NobodyIds();
    // Handing a link to another user needs lchown as root and a known unprivileged account;
    // otherwise the test is skipped.
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a link to another user";
    const std::string secret = folder_.Write("privado/segredo.txt", "segredo");
    const std::string link =
        trevolan::testing::MakeSharedFolder(folder_.Path() + "compartilhada") + "/modelo.rtm";
    // The link in the shared folder points at a private file outside that folder.
    std::filesystem::create_symlink(secret, link);
    // lchown changes the owner of the link itself, not of the file it points to.
    ASSERT_EQ(::lchown(link.c_str(), nobody->uid, nobody->gid), 0);
    // A bare DesignerDocument is enough here, since SaveAs is called on it directly, with no
    // window.
    DesignerDocument document(TemplateReader::ReadFile(path_), path_, &pipelines_,
                              Report::SharedMeasurer());
    // The whole message is compared: the save fails while creating the file, and it names the
    // link, the ownership condition, and the fact that the link is not followed.
    EXPECT_EQ(trevolan::testing::MessageOf<ReportError>([&] { document.SaveAs(link); }),
              "Não foi possível gravar o modelo de relatório " + link +
                  ": Não foi possível criar o arquivo \"" + link + "\". O link simbólico \"" +
                  link +
                  "\" pertence a outro usuário, numa pasta em que todos podem gravar, e não é "
                  "seguido.");
    // Nothing was copied beside the link, and the private file is unchanged.
    EXPECT_FALSE(std::filesystem::exists(link + ".bak"));
    EXPECT_EQ(trevolan::testing::ReadFile(secret), "segredo");
}

TEST_F(DesignerTest, SeveralElementsAreAlignedSizedCopiedAndPasted) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    DesignerCanvas& canvas = window->Canvas();
    int detail = BandNamed(document, QStringLiteral("Detalhe"));
    document.Select(detail, 1);
    // ppEmitente is first moved to left 15, so that aligning has something to change.
    document.EditSelected(QStringLiteral("left"), [](Element& element) { element.box.left = 15; });
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, canvas.ElementRect(detail, 1).center());
    // Ctrl-click adds to the selection, and the last element clicked becomes the reference
    // returned by Selected.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier,
                      canvas.ElementRect(detail, 0).center());
    ASSERT_EQ(document.Selection().size(), 2u);
    EXPECT_EQ(document.Selected()->name, "ppNumero");
    // With two elements selected, the align action is enabled.
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("alignLeft"))->isEnabled());

    Trigger(*window, "alignLeft");
    Trigger(*window, "sameWidth");
    const Element* issuer = document.Template().FindElement("ppEmitente");
    // Aligning and sizing follow the reference element, so ppEmitente takes ppNumero's left of 0
    // and its width of 60.
    EXPECT_DOUBLE_EQ(issuer->box.left, 0);
    EXPECT_DOUBLE_EQ(issuer->box.width, 60);
    // Dragging one drags both.
    QPoint start = canvas.ElementRect(detail, 0).center();
    // Dragging one selected element moves the whole selection by the same 5 mm.
    QPoint end = start + QPoint(static_cast<int>(std::lround(5 * canvas.PixelsPerMillimetre())), 0);
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&canvas, end);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_DOUBLE_EQ(document.Template().FindElement("ppEmitente")->box.left, 5);
    EXPECT_DOUBLE_EQ(document.Template().FindElement("ppNumero")->box.left, 5);

    Trigger(*window, "copy");
    // The pasted copies get the next free names, ppNumero1 and ppEmitente1, and lie 2 mm further
    // right: 5 becomes 7.
    Trigger(*window, "paste");
    const Element* copy = document.Template().FindElement("ppNumero1");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(document.Template().FindElement("ppEmitente1"), nullptr);
    EXPECT_DOUBLE_EQ(copy->box.left, 7);
    EXPECT_EQ(document.Selection().size(), 2u);
    // The two copies join the three detail elements, making five, and the copies become the
    // selection.
    EXPECT_EQ(document.Template().detail.elements.size(), 5u);
    // One undo takes back the whole paste.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.Template().FindElement("ppNumero1"), nullptr);

    // A pasted subreport's own elements get names of their own too.
    document.Select(BandNamed(document, QStringLiteral("Sumário")), 0);
    Trigger(*window, "copy");
    Trigger(*window, "paste");
    // The inner elements of the pasted subreport are renamed too, and its band takes the new name.
    EXPECT_NE(document.Template().FindElement("ppItens1"), nullptr);
    EXPECT_NE(document.Template().FindElement("ppItem1"), nullptr);
    EXPECT_NE(BandNamed(document, QStringLiteral("ppItens1: detalhe")), -1);
    // The template with the pasted subreport must still validate.
    EXPECT_NO_THROW(document.Template().Validate());
}

TEST_F(DesignerTest, ZoomRulersAndTheSubreportsDataset) {
    std::unique_ptr<DesignerWindow> window = OpenDesigner();
    DesignerDocument& document = window->Document();
    DesignerCanvas& canvas = window->Canvas();
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("horizontalRuler")), nullptr);
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("verticalRuler")), nullptr);

    // Starting from zoom 1 gives a known base for the wheel step.
    canvas.SetZoom(1);
    QPoint centre = canvas.rect().center();
    // A Ctrl+wheel event with an angle delta of 120, one standard notch, must raise the zoom from
    // 1 to 1.25.
    QWheelEvent wheel(centre, canvas.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    EXPECT_DOUBLE_EQ(canvas.Zoom(), 1.25);
    Trigger(*window, "fitWidth");
    auto* area = window->findChild<QScrollArea*>(QStringLiteral("canvasArea"));
    ASSERT_NE(area, nullptr);
    // Fit width makes the page end inside the viewport and less than 40 pixels from its right
    // edge.
    EXPECT_LE(canvas.PageRect().right(), area->viewport()->width());
    EXPECT_GT(canvas.PageRect().right(), area->viewport()->width() - 40);
    // The grid starts out shown, so this toggle hides it.
    Trigger(*window, "grid");
    EXPECT_FALSE(canvas.GridShown());

    // Subreport bands lie within the page, under the subreport's element.
    int summary = BandNamed(document, QStringLiteral("Sumário"));
    int items = BandNamed(document, QStringLiteral("ppItens: detalhe"));
    // Subreport bands are drawn starting at the left of the subreport element, to within a pixel.
    EXPECT_NEAR(canvas.BandRect(items).left(), canvas.ElementRect(summary, 0).left(), 1);
    EXPECT_LE(canvas.BandRect(items).right(), canvas.PageRect().right());

    document.Select(summary, 0);
    auto* dataset = window->findChild<QComboBox*>(QStringLiteral("subreportPipeline"));
    ASSERT_NE(dataset, nullptr);
    // The dataset box appears when a subreport is selected, and it shows that subreport's
    // pipeline.
    EXPECT_TRUE(dataset->isVisibleTo(window.get()));
    EXPECT_EQ(dataset->currentText(), QStringLiteral("DadosItens"));
    // Picking another pipeline writes it straight into the subreport.
    dataset->setCurrentText(QStringLiteral("Dados"));
    EXPECT_EQ(document.Template().FindElement("ppItens")->subreport->pipeline, "Dados");
}

}  // namespace
}  // namespace trevolan::report::gui
