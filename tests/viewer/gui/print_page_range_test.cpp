/*
 * Prints pages two to three of a three-page DANFE through the print dialog to a CUPS queue run by
 * the test, then counts the pages that reach the queue's output. The scheduler is built once for
 * the whole suite and shared by every test in it. Each test is skipped when it cannot connect to
 * the scheduler or when pdfinfo is missing.
 */
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <QRadioButton>
#include <QSpinBox>

#include "fixtures/cups_scheduler.h"
#include "fixtures/pdf_text.h"
#include "report/gui/preview_widget.h"
#include "report/gui/print_dialog.h"
#include "viewer/gui/frm_zur_aruza.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

using report::gui::PrintDialogWindow;

// A queue of the test's own whose jobs pass CUPS's PDF filter, which picks the pages asked for.
class PrintPageRangeTest : public testing::ViewerTest {
protected:
    static void SetUpTestSuite() {
        scheduler_ = std::make_unique<trevolan::testing::CupsScheduler>(
            std::vector<trevolan::testing::CupsQueue>{{"Paginas", true, true}});
    }
    static void TearDownTestSuite() { scheduler_.reset(); }

    void SetUp() override {
        // A missing scheduler skips the test instead of failing it, since the test needs a working
        // print system.
        if (!scheduler_->Connect()) {
            GTEST_SKIP() << "no CUPS scheduler for the test: " << scheduler_->Problem();
        }
        if (!trevolan::testing::PdfToolsInstalled()) GTEST_SKIP() << "pdfinfo is not installed";
    }

    static std::unique_ptr<trevolan::testing::CupsScheduler> scheduler_;
};

// The pointer stays null until SetUpTestSuite runs and is reset again in TearDownTestSuite.
std::unique_ptr<trevolan::testing::CupsScheduler> PrintPageRangeTest::scheduler_;

TEST_F(PrintPageRangeTest, PagesTwoToThreeOfAThreePageDanfeReachThePrinter) {
    trevolan::testing::NFeFixtureOptions options;
    // A hundred items fill three pages, which the assertion below checks before printing.
    options.itemCount = 100;
    const std::string note =
        folder_.Write("tres_folhas.xml", trevolan::testing::MakeSignedNFe(options).xml);
    auto form = NewForm();
    form->show();
    form->OpenNfe(QString::fromStdString(note));
    ASSERT_EQ(form->Preview().PageCount(), 3);

    int offeredLastPage = 0;
    report::gui::testing::WhenModalOpens<PrintDialogWindow>([&](PrintDialogWindow& dialog) {
        auto* first = dialog.findChild<QSpinBox*>(QStringLiteral("firstPage"));
        auto* last = dialog.findChild<QSpinBox*>(QStringLiteral("lastPage"));
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("allPages"))->isChecked());
        // The dialog's last-page box must offer exactly the document's page count, which the test
        // checks after the click.
        offeredLastPage = last->maximum();
        first->setValue(2);
        last->setValue(3);
        // Setting the page boxes must switch the dialog from all pages to a page range on its own.
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("pageRange"))->isChecked());
        dialog.accept();
    });
    // Counting the jobs beforehand lets the test name the new job as jobs + 1.
    const int jobs = scheduler_->JobCount();
    Click(*form, "ActPrint");

    EXPECT_EQ(offeredLastPage, 3);
    ASSERT_EQ(scheduler_->JobCount(), jobs + 1);
    EXPECT_EQ(scheduler_->FinishedJob(jobs + 1).state, IPP_JSTATE_COMPLETED);
    // The queue's output holds only the chosen pages, so two of the three arrive.
    EXPECT_EQ(trevolan::testing::PdfPageCount(scheduler_->OutputPath("Paginas")), 2);
}

}  // namespace
}  // namespace trevolan::viewer
