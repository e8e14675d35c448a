#include <cups/cups.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "danfelib/trevolan.h"
#include "fixtures/cups_scheduler.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/pdf_text.h"
#include "fixtures/sample_invoice.h"
#include "fixtures/test_support.h"
#include "platform/text.h"

namespace trevolan::testing {
namespace {

// A Qt program that loads the library, as a host does: its own application, the library opened
// with dlopen and its entry points found by name.
class LibraryWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(library_, nullptr) << ::dlerror(); }

    TrevolanAcao Action(const char* name) const {
        return reinterpret_cast<TrevolanAcao>(::dlsym(library_, name));
    }
    std::string LastMessage() const {
        auto message =
            reinterpret_cast<TrevolanUltimaMensagemErro>(::dlsym(library_, "UltimaMensagemErro"));
        return Utf16ToUtf8(message());
    }

private:
    static bool UseOffscreenWithoutDisplay() {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }

    // Chosen before the application is made: without a display the offscreen platform serves.
    bool platformChosen_ = UseOffscreenWithoutDisplay();
    int argumentCount_ = 1;
    char programName_[21] = "library_windows_test";
    char* arguments_[2] = {programName_, nullptr};
    QApplication application_{argumentCount_, arguments_};
    void* library_ = ::dlopen(TrevolanLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
};

// The preview window and the designer open on the program's own application, modally, and return
// when the user closes them (here a timer).
TEST_F(LibraryWindowsTest, VisualizarAndEditarOpenTheirWindowsOnTheHostApplication) {
    const std::u16string params = Utf8ToUtf16(
        "ImprimirVolume=1\r\nVersaoManual=4.0\r\nQtdeCopias=2\r\nModeloRetrato=" + SourceFolder() +
        "tests/danfe/templates/retrato.rtm");
    const std::u16string xml = Utf8ToUtf16(ReadFile(SampleInvoicePath()));

    const struct {
        const char* action;
        const char* window;
    } cases[] = {{"Visualizar", "PreviewWindow"}, {"Editar", "DesignerWindow"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.action);
        QString shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                shown = window->metaObject()->className();
                window->close();
            }
        });
        closer.start(50);
        EXPECT_EQ(Action(testCase.action)(params.c_str(), xml.c_str()), 0) << LastMessage();
        EXPECT_TRUE(shown.endsWith(testCase.window)) << shown.toStdString();
    }
}

// Imprimir without a printer asks the print dialog the viewer uses: it offers the DANFE's pages,
// and the range chosen there is what the queue prints.
TEST_F(LibraryWindowsTest, ImprimirPrintsThePagesChosenInThePrintDialog) {
    CupsScheduler scheduler({{"Paginas", true, true}});
    if (!scheduler.Connect()) GTEST_SKIP() << "no CUPS scheduler: " << scheduler.Problem();
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdfinfo is not installed";
    const std::u16string params =
        Utf8ToUtf16("ImprimirVolume=1\r\nVersaoManual=4.0\r\nModeloRetrato=" + SourceFolder() +
                    "data/Templates/vm40/Danfe/Retrato.rtm");
    NFeFixtureOptions options;
    options.itemCount = 100;
    const std::u16string xml = Utf8ToUtf16(MakeSignedNFe(options).xml);

    int offeredLastPage = 0;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) return;
        chooser.stop();
        auto* first = dialog->findChild<QSpinBox*>(QStringLiteral("firstPage"));
        auto* last = dialog->findChild<QSpinBox*>(QStringLiteral("lastPage"));
        if (first == nullptr || last == nullptr) {
            ADD_FAILURE() << "no page range in " << dialog->metaObject()->className();
            dialog->close();
            return;
        }
        offeredLastPage = last->maximum();
        first->setValue(2);
        last->setValue(3);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    chooser.start(50);
    EXPECT_EQ(Action("Imprimir")(params.c_str(), xml.c_str()), 0) << LastMessage();

    EXPECT_EQ(offeredLastPage, 3);
    ASSERT_EQ(scheduler.JobCount(), 1);
    EXPECT_EQ(scheduler.FinishedJob(1).state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(PdfPageCount(scheduler.OutputPath("Paginas")), 2);
}

}  // namespace
}  // namespace trevolan::testing
