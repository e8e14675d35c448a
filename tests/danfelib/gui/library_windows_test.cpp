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

// A Qt program that loads the library: the preview window and the designer open on the
// program's own application, modally, and return when the user closes them (here a timer).
TEST(LibraryWindowsTest, VisualizarAndEditarOpenTheirWindowsOnTheHostApplication) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argumentCount = 1;
    char programName[] = "library_windows_test";
    char* arguments[] = {programName, nullptr};
    QApplication application(argumentCount, arguments);

    void* library = ::dlopen(TrevolanLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto lastMessage =
        reinterpret_cast<TrevolanUltimaMensagemErro>(::dlsym(library, "UltimaMensagemErro"));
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
        auto action = reinterpret_cast<TrevolanAcao>(::dlsym(library, testCase.action));
        EXPECT_EQ(action(params.c_str(), xml.c_str()), 0) << Utf16ToUtf8(lastMessage());
        EXPECT_TRUE(shown.endsWith(testCase.window)) << shown.toStdString();
    }
}

// Imprimir without a printer asks the print dialog the viewer uses: it offers the DANFE's pages,
// and the range chosen there is what the queue prints.
TEST(LibraryWindowsTest, ImprimirPrintsThePagesChosenInThePrintDialog) {
    CupsScheduler scheduler({{"Paginas", true, true}});
    if (!scheduler.Connect()) GTEST_SKIP() << "no CUPS scheduler: " << scheduler.Problem();
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdfinfo is not installed";
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argumentCount = 1;
    char programName[] = "library_windows_test";
    char* arguments[] = {programName, nullptr};
    QApplication application(argumentCount, arguments);

    void* library = ::dlopen(TrevolanLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto lastMessage =
        reinterpret_cast<TrevolanUltimaMensagemErro>(::dlsym(library, "UltimaMensagemErro"));
    auto imprimir = reinterpret_cast<TrevolanAcao>(::dlsym(library, "Imprimir"));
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
    EXPECT_EQ(imprimir(params.c_str(), xml.c_str()), 0) << Utf16ToUtf8(lastMessage());

    EXPECT_EQ(offeredLastPage, 3);
    ASSERT_EQ(scheduler.JobCount(), 1);
    EXPECT_EQ(scheduler.FinishedJob(1).state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(PdfPageCount(scheduler.OutputPath("Paginas")), 2);
}

}  // namespace
}  // namespace trevolan::testing
