/*
 * Tests the print preview window through its named actions and child widgets, after installing the
 * Qt front end. A report set to the screen device opens the window modally from Print. The checks
 * therefore run in callbacks that testing::WhenModalOpens fires once the modal window is up, and
 * closing or rejecting the window lets Print return. The printing tests share one CUPS scheduler
 * fixture, with the queues Arquivo and Outra, across the whole suite. Each printing test counts
 * jobs against a baseline taken at its start, because jobs from earlier tests stay in the
 * scheduler's count.
 */
#include "report/gui/preview_window.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "fixtures/cups_scheduler.h"
#include "gui_test_support.h"
#include "platform/user_interface.h"
#include "report/gui/preview_widget.h"
#include "report/gui/print_dialog.h"
#include "report/gui/qt_front_end.h"
#include "report/gui/qt_user_interface.h"
#include "report/report.h"

namespace trevolan::report::gui {
namespace {

using testing::Trigger;

// Only sets up the Qt test environment; every case here builds its own windows.
class PreviewWindowTest : public testing::QtTest {};

TEST_F(PreviewWindowTest, RegistersTheQtServicesAndWindows) {
    // Install must succeed before the registry lookups below; each lookup is checked by
    // dynamic_cast, so a registration of another type fails the test.
    ASSERT_TRUE(QtFrontEnd::Install());
    EXPECT_NE(dynamic_cast<QtFrontEnd*>(RegisteredFrontEnd()), nullptr);
    EXPECT_NE(dynamic_cast<QtFrontEnd*>(RegisteredPrintDialog()), nullptr);
    EXPECT_NE(dynamic_cast<QtUserInterface*>(&CurrentUserInterface()), nullptr);
}

// The report's screen output opens the modal window, which navigates, zooms and closes.
TEST_F(PreviewWindowTest, OpensFromTheReportsScreenOutputNavigatesAndClosesFromATimer) {
    // Print with the screen device needs the Qt front end registered, or there would be no preview
    // window to open.
    ASSERT_TRUE(QtFrontEnd::Install());
    std::unique_ptr<Dataset> notes = testing::NotesDataset();
    Report report;
    report.SetTemplate(testing::NotesTemplate());
    // The template reads its rows through the pipeline named "Dados", so the dataset is bound
    // under that name.
    report.BindPipeline("Dados", *notes);
    report.SetDevice(DeviceType::Screen);

    bool seen = false;
    // Print blocks inside the modal window's event loop, so the callback registered here is where
    // the open window can be inspected.
    testing::WhenModalOpens<PreviewWindow>([&](PreviewWindow& window) {
        seen = true;
        EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
        PreviewWidget& preview = window.Preview();
        // The notes dataset fills three pages with this template.
        EXPECT_EQ(preview.PageCount(), 3);
        EXPECT_EQ(window.PageText(), QStringLiteral("Página 1 de 3"));
        // Trigger fires the window's action found by object name, as a click on its tool button
        // would.
        Trigger(window, "nextPage");
        EXPECT_EQ(window.PageText(), QStringLiteral("Página 2 de 3"));
        Trigger(window, "lastPage");
        EXPECT_EQ(window.PageText(), QStringLiteral("Página 3 de 3"));
        Trigger(window, "priorPage");
        Trigger(window, "firstPage");
        // From page 3, priorPage goes to 2 and firstPage then to 1.
        EXPECT_EQ(preview.AbsolutePageNo(), 1);
        // Changing the page spin box alone moves the preview, without any action.
        window.findChild<QSpinBox*>(QStringLiteral("pageNumber"))->setValue(3);
        EXPECT_EQ(preview.AbsolutePageNo(), 3);

        Trigger(window, "zoom100");
        EXPECT_EQ(preview.ZoomPercentage(), 100);
        Trigger(window, "zoomIn");
        // One zoomIn step from 100 gives 125, and two zoomOut steps then give 100 and 75, so each
        // step moves by 25 points.
        EXPECT_EQ(preview.ZoomPercentage(), 125);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("zoom"))->text(),
                  QStringLiteral("125%"));
        Trigger(window, "zoomOut");
        Trigger(window, "zoomOut");
        EXPECT_EQ(preview.ZoomPercentage(), 75);
        Trigger(window, "pageWidth");
        // The fitting modes are kept as settings, not as a fixed percentage.
        EXPECT_EQ(preview.Zoom(), ZoomSetting::PageWidth);
        Trigger(window, "wholePage");
        EXPECT_EQ(preview.Zoom(), ZoomSetting::WholePage);

        // The outline names each note; choosing one shows its page.
        QTreeWidget* outline = window.OutlinePanel();
        // A missing panel is reported as a failure instead of being dereferenced.
        if (outline != nullptr) {
            QList<QTreeWidgetItem*> second =
                outline->findItems(QStringLiteral("Nota 000.001.235"), Qt::MatchRecursive);
            // MatchRecursive searches the nested items too, and exactly one entry must carry the
            // second note's number.
            EXPECT_EQ(second.size(), 1);
            if (!second.isEmpty()) {
                // Emitting the signal directly stands in for a mouse click; the second note starts
                // on page 2.
                emit outline->itemClicked(second.front(), 0);
                EXPECT_EQ(preview.AbsolutePageNo(), 2);
            }
        } else {
            ADD_FAILURE() << "the outline panel is missing";
        }
        // Closing ends the modal loop, so report.Print below can return.
        Trigger(window, "close");
    });
    report.Print();
    // Fails if Print returned without ever opening the preview window.
    EXPECT_TRUE(seen);
}

// Opened maximised on a small screen, the whole A4 page would be too small to read: the page's
// width shows instead. A small page shows whole.
TEST_F(PreviewWindowTest, FirstViewIsReadable) {
    // A page this size fits whole at a readable zoom, unlike the three numbered pages.
    DocumentBuilder small({300, 200}, TextMeasurer::Create());
    small.AddPage();
    struct Case {
        std::shared_ptr<const Document> document;
        ZoomSetting expected;
    };
    for (const Case& tested : {Case{testing::NumberedPages(3), ZoomSetting::PageWidth},
                               Case{small.Finish(), ZoomSetting::WholePage}}) {
        PreviewWindow window(tested.document, PrintRequest{});
        // A window of 1366 by 700 stands for a small screen, where a whole A4 page would fall
        // below the readable zoom.
        window.resize(1366, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.Preview().Zoom(), tested.expected);
        // Whichever fitting mode is chosen, the first view is never smaller than the window's
        // readable minimum.
        EXPECT_GE(window.Preview().ZoomPercentage(), PreviewWindow::ReadableZoomPercentage);
    }
}

TEST_F(PreviewWindowTest, TitleButtonsAndOutlineFollowTheCurrentPage) {
    // No printer and one copy; the last field is the job title, which leads the window title.
    PreviewWindow window(testing::NumberedPages(3), PrintRequest{"", 1, false, "NF-e 1234 série 1"});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("NF-e 1234 série 1 — Visualização de Impressão"));
    EXPECT_FALSE(window.windowIcon().isNull());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto enabled = [&window](const char* name) {
        return window.findChild<QAction*>(QLatin1String(name))->isEnabled();
    };
    // On the first page the backward actions are disabled, and only the forward ones can be used.
    EXPECT_FALSE(enabled("firstPage"));
    EXPECT_FALSE(enabled("priorPage"));
    EXPECT_TRUE(enabled("nextPage"));
    QTreeWidget* outline = window.OutlinePanel();
    ASSERT_NE(outline, nullptr);
    // The outline panel starts on the entry of the current page.
    EXPECT_EQ(outline->currentItem()->text(0), QStringLiteral("Folha 1"));

    // The End key reaches the preview widget directly; the page label, the action states and the
    // outline's current item all follow.
    QTest::keyClick(&window.Preview(), Qt::Key_End);
    EXPECT_EQ(window.PageText(), QStringLiteral("Página 3 de 3"));
    EXPECT_EQ(outline->currentItem()->text(0), QStringLiteral("Folha 3"));
    EXPECT_TRUE(enabled("priorPage"));
    EXPECT_FALSE(enabled("nextPage"));
    EXPECT_FALSE(enabled("lastPage"));

    // The panel can be hidden and shown again.
    Trigger(window, "outlinePanel");
    // isVisible is only meaningful here because the window was shown above.
    EXPECT_FALSE(outline->isVisible());
    Trigger(window, "outlinePanel");
    EXPECT_TRUE(outline->isVisible());

    // With an empty job title the window title keeps only the fixed suffix.
    PreviewWindow untitled(testing::NumberedPages(1), PrintRequest{});
    EXPECT_EQ(untitled.windowTitle(), QStringLiteral("Visualização de Impressão"));
    // A restored window has room for its whole tool bar, as far as the screen allows.
    auto* toolBar = untitled.findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    // The lower bound is capped by the available screen width, so a tool bar wider than the screen
    // cannot fail the check.
    EXPECT_GE(untitled.width(),
              std::min(toolBar->sizeHint().width(),
                       QGuiApplication::primaryScreen()->availableSize().width()));
}

TEST_F(PreviewWindowTest, NoOutlinePanelWithoutAnOutline) {
    DocumentBuilder builder({200, 300}, TextMeasurer::Create());
    builder.AddPage();
    PreviewWindow window(builder.Finish(), PrintRequest{});
    // A document built without an outline gets no panel at all, so the accessor returns null.
    EXPECT_EQ(window.OutlinePanel(), nullptr);
    EXPECT_EQ(window.PageText(), QStringLiteral("Página 1 de 1"));
}

// The scheduler lives for the whole suite, so job counts keep growing from test to test.
class PreviewWindowPrintTest : public testing::QtTest {
protected:
    static void SetUpTestSuite() {
        // Arquivo is flagged true and Outra false; the dialog test below expects Arquivo to be
        // offered as the default.
        scheduler_ = std::make_unique<trevolan::testing::CupsScheduler>(
            std::vector<trevolan::testing::CupsQueue>{{"Arquivo", true}, {"Outra", false}});
    }
    static void TearDownTestSuite() { scheduler_.reset(); }
    void SetUp() override {
        // Without a reachable scheduler the printing cases are skipped rather than failed.
        if (!scheduler_->Connect()) {
            GTEST_SKIP() << "no CUPS scheduler for the test: " << scheduler_->Problem();
        }
        // Printing from the preview needs the Qt print dialog and message boxes registered.
        ASSERT_TRUE(QtFrontEnd::Install());
    }

    static std::unique_ptr<trevolan::testing::CupsScheduler> scheduler_;
};

// Out-of-class definition of the static member; it stays null until SetUpTestSuite runs.
std::unique_ptr<trevolan::testing::CupsScheduler> PreviewWindowPrintTest::scheduler_;

// The print button prints with the report's printer and copies; without a printer the dialog
// chooses, and a cancelled dialog prints nothing.
TEST_F(PreviewWindowPrintTest, PrintButtonUsesTheReportsSettingsAndTheDialog) {
    std::shared_ptr<const Document> document = testing::NumberedPages(2);
    // Baseline for this test, since earlier tests may already have left jobs in the scheduler.
    int jobs = scheduler_->JobCount();

    PreviewWindow named(document, PrintRequest{"Outra", 3, true, "Notas"});
    // This watcher must never fire, because a named printer prints at once; the QPointer goes null
    // if the timer has been destroyed.
    QPointer<QTimer> unexpected =
        testing::WhenModalOpens<PrintDialogWindow>([](PrintDialogWindow& dialog) {
            ADD_FAILURE() << "a named printer asked for the dialog";
            dialog.reject();
        });
    Trigger(named, "print");
    // Removes the unused watcher so that it cannot answer a dialog opened later in this test;
    // deleting a null pointer does nothing.
    delete unexpected.data();
    ASSERT_EQ(scheduler_->JobCount(), jobs + 1);
    // The finished job is looked up by the count just reached.
    trevolan::testing::CupsJob job = scheduler_->FinishedJob(jobs + 1);
    EXPECT_EQ(job.printer, "Outra");
    EXPECT_EQ(job.copies, 3);

    // An empty printer name makes the print button ask through the dialog, which starts with the
    // request's two copies.
    PreviewWindow chosen(document, PrintRequest{"", 2, true, "Notas"});
    testing::WhenModalOpens<PrintDialogWindow>([](PrintDialogWindow& dialog) {
        auto* printers = dialog.findChild<QListWidget*>(QStringLiteral("printers"));
        auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Imprimir"));
        if (printers->count() != 2) {
            ADD_FAILURE() << "the dialog lists " << printers->count() << " printers";
            dialog.reject();
            return;
        }
        // The dialog proposes the default queue, Arquivo, with the copies taken from the request.
        EXPECT_EQ(dialog.Choice(), (PrintChoice{"Arquivo", 2}));
        EXPECT_TRUE(printers->currentItem()->text().contains(QStringLiteral("(padrão)")));
        // Moves to whichever row is not current; with two queues and Arquivo current, Outra is
        // chosen.
        printers->setCurrentRow(printers->currentRow() == 0 ? 1 : 0);
        copies->setValue(4);
        dialog.accept();
    });
    // The accepted dialog's printer and copies replace the request's, so the job goes to Outra
    // with four copies.
    Trigger(chosen, "print");
    ASSERT_EQ(scheduler_->JobCount(), jobs + 2);
    job = scheduler_->FinishedJob(jobs + 2);
    EXPECT_EQ(job.printer, "Outra");
    EXPECT_EQ(job.copies, 4);

    // A rejected dialog leaves the count unchanged, so nothing was queued.
    testing::WhenModalOpens<PrintDialogWindow>([](PrintDialogWindow& dialog) { dialog.reject(); });
    Trigger(chosen, "print");
    EXPECT_EQ(scheduler_->JobCount(), jobs + 2);
}

// Print jobs carry the document's name, from the preview's button and from direct printing.
TEST_F(PreviewWindowPrintTest, PrintJobsAreNamedAfterTheDocument) {
    std::unique_ptr<Dataset> notes = testing::NotesDataset();
    Report report;
    report.SetTemplate(testing::NotesTemplate());
    report.BindPipeline("Dados", *notes);
    // The title becomes the job name on both paths below.
    report.SetTitle("NF-e 000.001.234 série 1");
    report.SetDevice(DeviceType::Printer);
    report.SetPrinterName("Arquivo");
    int jobs = scheduler_->JobCount();
    // With the printer device, Print sends the job at once, and no window opens.
    report.Print();
    ASSERT_EQ(scheduler_->JobCount(), jobs + 1);
    EXPECT_EQ(scheduler_->FinishedJob(jobs + 1).title, "NF-e 000.001.234 série 1");

    report.SetDevice(DeviceType::Screen);
    testing::WhenModalOpens<PreviewWindow>([](PreviewWindow& window) {
        EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("NF-e 000.001.234 série 1")));
        // The print button is pressed inside the modal preview, and reject then ends it so that
        // Print returns.
        Trigger(window, "print");
        window.reject();
    });
    report.Print();
    ASSERT_EQ(scheduler_->JobCount(), jobs + 2);
    // The second job carries the same title, this time sent through the preview's button.
    EXPECT_EQ(scheduler_->FinishedJob(jobs + 2).title, "NF-e 000.001.234 série 1");
}

TEST_F(PreviewWindowPrintTest, PrintFailuresReachTheUser) {
    // A printer name the scheduler does not know makes printing fail.
    PreviewWindow window(testing::NumberedPages(1), PrintRequest{"Inexistente", 1, false, "Notas"});
    QString shown;
    // The failure comes up as a critical message box, which is answered so that the print action
    // can return.
    testing::WhenModalOpens<QMessageBox>([&shown](QMessageBox& box) {
        shown = box.text();
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        box.button(QMessageBox::Ok)->click();
    });
    Trigger(window, "print");
    // The printer's name in the message tells the user which printer was not found.
    EXPECT_TRUE(shown.contains(QStringLiteral("A impressora Inexistente não foi encontrada.")))
        << shown.toStdString();
}

}  // namespace
}  // namespace trevolan::report::gui
