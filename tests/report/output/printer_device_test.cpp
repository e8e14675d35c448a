/*
 * Tests PrinterDevice::Print, its destination lookups and PrintRequest::FromSettings against a
 * CUPS scheduler fixture, so jobs go to queues the tests define. Each derived suite starts the
 * scheduler with its own queues in SetUpTestSuite. The shared SetUp connects to it or skips, and
 * the scheduler is dropped after the suite. RecordingDialog stands in for the print dialog,
 * recording what Print offered and answering with a fixed choice. Results are checked on the
 * finished job's state and copies and on the text of the PDF the queue wrote.
 */
#include "report/output/printer_device.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/cups_scheduler.h"
#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "report/text/report_error.h"
#include "report/template/template_model.h"

namespace trevolan::report {
namespace {

// Each page carries "DANFE FOLHA n/3" so the printed output can be checked page by page. Every
// call builds its document with a new measurer.
std::shared_ptr<const Document> ThreePages() {
    DocumentBuilder builder({595.2756, 841.8898}, TextMeasurer::Create());
    for (int page = 1; page <= 3; ++page) {
        std::size_t index = builder.AddPage();
        TextRun run;
        run.box = {40, 40, 400, 14};
        run.text = "DANFE FOLHA " + std::to_string(page) + "/3";
        run.style = {{"Arial", 10, true}, HorizontalAlignment::Left, WordWrap::Off};
        builder.Add(index, run);
    }
    return builder.Finish();
}

// Returns the answer given at construction, with std::nullopt standing for a cancelled dialog. It
// keeps the arguments of the last call and counts the calls.
class RecordingDialog : public PrintDialog {
public:
    explicit RecordingDialog(std::optional<PrintChoice> answer) : answer_(std::move(answer)) {}

    std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                   const PrintChoice& proposal, int pageCount) override {
        ++calls;
        shown = destinations;
        proposed = proposal;
        offeredPages = pageCount;
        return answer_;
    }

    int calls = 0;
    std::vector<PrinterDestination> shown;
    PrintChoice proposed;
    int offeredPages = 0;

private:
    std::optional<PrintChoice> answer_;
};

// Points libcups at a scheduler of the test's own, away from any user or system default.
class PrinterDeviceTest : public ::testing::Test {
protected:
    // Called from each derived suite's SetUpTestSuite; the queue list decides which queue, if any,
    // is the default.
    static void StartScheduler(std::vector<testing::CupsQueue> queues) {
        scheduler_ = std::make_unique<testing::CupsScheduler>(queues);
    }
    static void TearDownTestSuite() { scheduler_.reset(); }

    void SetUp() override {
        // Without a reachable scheduler the jobs cannot be inspected, so the test is skipped with
        // the fixture's stated problem.
        if (!scheduler_->Connect()) {
            GTEST_SKIP() << "no CUPS scheduler for the test: " << scheduler_->Problem();
        }
        if (!testing::PdfToolsInstalled()) {
            GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
        }
    }

    static std::unique_ptr<testing::CupsScheduler> scheduler_;
};

std::unique_ptr<testing::CupsScheduler> PrinterDeviceTest::scheduler_;

class PrinterDeviceWithDefaultTest : public PrinterDeviceTest {
protected:
    // Arquivo is the default queue and Outra is not, as the dialog test checks through isDefault.
    static void SetUpTestSuite() { StartScheduler({{"Arquivo", true}, {"Outra", false}}); }

    // The job ended well on the queue, once, with the copies as its attribute, and the queue got
    // the document's pages once each.
    void ExpectPrinted(const PrintedJob& printed, const std::string& queue, int copies) {
        EXPECT_EQ(printed.printerName, queue);
        EXPECT_EQ(printed.copies, copies);
        // The job is looked up by the id Print returned, so a job on another queue or with other
        // copies fails here.
        testing::CupsJob job = scheduler_->FinishedJob(printed.jobId);
        EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED);
        EXPECT_EQ(job.copies, copies);
        EXPECT_EQ(job.printer, queue);
        std::string text = testing::PdfText(scheduler_->OutputPath(queue));
        for (const char* expected : {"DANFE FOLHA 1/3", "DANFE FOLHA 2/3", "DANFE FOLHA 3/3"}) {
            EXPECT_NE(text.find(expected), std::string::npos) << text;
        }
        // pdftotext ends every page with a form feed.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    }
};

TEST_F(PrinterDeviceWithDefaultTest, NamedPrinterPrintsWithoutTheDialog) {
    RecordingDialog dialog(PrintChoice{"Arquivo", 1});
    // A named printer is used directly. The dialog is not asked even though showPrintDialog is
    // true, and its answer is never used.
    PrintRequest request{"Outra", 2, true, "DANFE"};

    std::optional<PrintedJob> printed = PrinterDevice::Print(*ThreePages(), request, &dialog);

    ASSERT_TRUE(printed);
    EXPECT_EQ(dialog.calls, 0);
    ExpectPrinted(*printed, "Outra", 2);
}

TEST_F(PrinterDeviceWithDefaultTest, DialogListsTheQueuesAndItsChoiceWins) {
    RecordingDialog dialog(PrintChoice{"Outra", 3});
    // With no name and the dialog wanted, Print proposes the default queue with the requested 2
    // copies. The dialog's Outra with 3 copies is what gets printed.
    PrintRequest request{"", 2, true, "DANFE"};

    std::optional<PrintedJob> printed = PrinterDevice::Print(*ThreePages(), request, &dialog);

    ASSERT_TRUE(printed);
    ASSERT_EQ(dialog.calls, 1);
    EXPECT_EQ(dialog.proposed, (PrintChoice{"Arquivo", 2}));
    ASSERT_EQ(dialog.shown.size(), 2u);
    for (const PrinterDestination& destination : dialog.shown) {
        EXPECT_EQ(destination.isDefault, destination.name == "Arquivo");
        EXPECT_EQ(destination.description, "Test queue " + destination.name);
    }
    ExpectPrinted(*printed, "Outra", 3);
}

TEST_F(PrinterDeviceWithDefaultTest, CancelledDialogPrintsNothing) {
    // std::nullopt plays a cancelled dialog. Print then returns no job and submits none, as the
    // unchanged job count shows.
    RecordingDialog dialog(std::nullopt);
    int jobsBefore = scheduler_->JobCount();

    EXPECT_FALSE(PrinterDevice::Print(*ThreePages(), {"", 1, true, "DANFE"}, &dialog));

    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(scheduler_->JobCount(), jobsBefore);
}

// Without a name the default queue prints when no dialog is wanted, or none can be shown.
TEST_F(PrinterDeviceWithDefaultTest, WithoutANameTheDefaultQueuePrints) {
    struct Case {
        bool showPrintDialog;
        bool display;
    };
    // The first case wants the dialog but passes none, as with no display. The second does not
    // want it although one is available. Both must print on the default queue without asking.
    for (Case tested : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(tested.showPrintDialog ? "dialog wanted, no display" : "no dialog wanted");
        RecordingDialog dialog(PrintChoice{"Outra", 1});
        PrintRequest request{"", 1, tested.showPrintDialog, "DANFE"};

        std::optional<PrintedJob> printed =
            PrinterDevice::Print(*ThreePages(), request, tested.display ? &dialog : nullptr);

        ASSERT_TRUE(printed);
        EXPECT_EQ(dialog.calls, 0);
        ExpectPrinted(*printed, "Arquivo", 1);
    }
}

TEST_F(PrinterDeviceWithDefaultTest, TemplateSettingsAndAnUnknownPrinter) {
    ReportSettings settings;
    settings.printerName = "Inexistente";
    settings.copies = 2;
    settings.showPrintDialog = false;
    // FromSettings carries the printer name, copies and dialog flag over from the template
    // settings.
    PrintRequest request = PrintRequest::FromSettings(settings);
    EXPECT_EQ(request.printerName, "Inexistente");
    EXPECT_EQ(request.copies, 2);
    EXPECT_FALSE(request.showPrintDialog);

    // An unknown queue makes Print throw ReportError, with a message naming the queue.
    try {
        PrinterDevice::Print(*ThreePages(), request, nullptr);
        FAIL() << "printed on a queue that does not exist";
    } catch (const ReportError& error) {
        EXPECT_EQ(error.Message(), "A impressora Inexistente não foi encontrada.");
    }
}

class PrinterDevicePageRangeTest : public PrinterDeviceTest {
protected:
    static void SetUpTestSuite() { StartScheduler({{"Paginas", true, true}}); }
};

// The dialog is offered the document's pages; the range it gives reaches the queue as the job's
// page-ranges, which CUPS's own PDF filter applies. A range over every page asks for nothing.
TEST_F(PrinterDevicePageRangeTest, TheChosenPagesArePrinted) {
    // Each case pairs the range the dialog answers with the pages expected in the output. The
    // empty range, like 1 to 3, prints all three.
    const struct {
        PageRange pages;
        std::vector<int> printed;
    } cases[] = {
        {{2, 3}, {2, 3}},
        {{3, 3}, {3}},
        {{1, 3}, {1, 2, 3}},
        {{}, {1, 2, 3}},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(std::to_string(tested.pages.first) + "-" + std::to_string(tested.pages.last));
        RecordingDialog dialog(PrintChoice{"Paginas", 1, tested.pages});

        std::optional<PrintedJob> printed =
            PrinterDevice::Print(*ThreePages(), {"", 1, true, "DANFE"}, &dialog);

        ASSERT_TRUE(printed);
        // The dialog must be told the document has three pages.
        EXPECT_EQ(dialog.offeredPages, 3);
        EXPECT_EQ(scheduler_->FinishedJob(printed->jobId).state, IPP_JSTATE_COMPLETED);
        const std::string output = scheduler_->OutputPath("Paginas");
        // Both the output's page count and which page texts it holds must show that the range was
        // applied.
        EXPECT_EQ(testing::PdfPageCount(output), static_cast<int>(tested.printed.size()));
        const std::string text = testing::PdfText(output);
        for (int page = 1; page <= 3; ++page) {
            const bool wanted = std::find(tested.printed.begin(), tested.printed.end(), page) !=
                                tested.printed.end();
            EXPECT_EQ(text.find("DANFE FOLHA " + std::to_string(page) + "/3") != std::string::npos,
                      wanted)
                << text;
        }
    }
}

class PrinterDeviceWithoutDefaultTest : public PrinterDeviceTest {
protected:
    // The only queue is not the default, so the system has no default destination.
    static void SetUpTestSuite() { StartScheduler({{"Outra", false}}); }
};

TEST_F(PrinterDeviceWithoutDefaultTest, NoNameNoDefaultAndNoDisplayIsAClearError) {
    // An empty string marks that there is no default, while Destinations still lists the queue
    // with its description and isDefault false.
    EXPECT_EQ(PrinterDevice::DefaultDestination(), "");
    EXPECT_EQ(PrinterDevice::Destinations(),
              (std::vector<PrinterDestination>{{"Outra", "Test queue Outra", false}}));
    int jobsBefore = scheduler_->JobCount();

    // With no name, no default and no dialog, Print throws, and the unchanged job count shows no
    // job was submitted.
    try {
        PrinterDevice::Print(*ThreePages(), {"", 1, true, "DANFE"}, nullptr);
        FAIL() << "printed with no printer to print on";
    } catch (const ReportError& error) {
        EXPECT_EQ(error.Message(),
                  "Nenhuma impressora foi informada e o sistema não tem impressora padrão; "
                  "informe uma impressora ou configure uma impressora padrão.");
    }
    EXPECT_EQ(scheduler_->JobCount(), jobsBefore);
}

}  // namespace
}  // namespace trevolan::report
