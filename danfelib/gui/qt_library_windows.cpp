/*
 * Provides the Qt plug-in's single windows object. At construction it registers itself as the
 * engine's front end, print dialog and user interface. It forwards each window request to a Qt
 * front end or Qt user interface, after checking the calling thread and making sure an application
 * exists. The exported TrevolanLibraryWindows function builds the object on its first call and
 * returns the same pointer afterwards.
 */
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "danfelib/library_windows.h"
#include "platform/user_interface.h"
#include "report/front_end.h"
#include "report/gui/gui_application.h"
#include "report/gui/qt_front_end.h"
#include "report/gui/qt_user_interface.h"
#include "report/output/printer_device.h"
#include "report/text/report_error.h"

namespace trevolan {

namespace {

// The library's windows in Qt, the one object of the plug-in. The QApplication is made only when
// a window is about to open. Qt windows live on the thread of the application object; a call from
// another thread gets a clear failure instead of a crash.
class QtLibraryWindows : public LibraryWindows,
                         public report::FrontEnd,
                         public report::PrintDialog,
                         public UserInterface {
public:
    // The plug-in carries its own copy of the engine, and its windows (the preview's print
    // button) consult that copy's registries.
    QtLibraryWindows() {
        // These registrations run once, when the static in TrevolanLibraryWindows is first built,
        // and from then on the engine's registries point at this object.
        report::RegisterFrontEnd(this);
        report::RegisterPrintDialog(this);
        SetUserInterface(this);
    }

    bool DisplayAvailable() override { return report::gui::GuiApplication::DisplayAvailable(); }

    void Wait(std::chrono::milliseconds duration) override {
        QCoreApplication* application = QCoreApplication::instance();
        // Without a Qt application, or off its thread, there is no event loop to drive here, so a
        // plain sleep does the waiting.
        if (application == nullptr || QThread::currentThread() != application->thread()) {
            std::this_thread::sleep_for(duration);
            return;
        }
        // The local loop runs until the single-shot timer quits it, so host window events keep
        // flowing during the wait; with 1000 ms the loop runs for one second.
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // All three interfaces are this same object.
    report::FrontEnd& FrontEnd() override { return *this; }
    report::PrintDialog& PrintDialog() override { return *this; }
    trevolan::UserInterface& UserInterface() override { return *this; }

    void ShowPreview(report::Report& report,
                     std::shared_ptr<const report::Document> document) override {
        RequireApplication();
        frontEnd_.ShowPreview(report, std::move(document));
    }

    void ShowDesigner(report::Report& report) override {
        RequireApplication();
        frontEnd_.ShowDesigner(report);
    }

    std::optional<report::PrintChoice> Ask(
        const std::vector<report::PrinterDestination>& destinations,
        const report::PrintChoice& proposal, int pageCount) override {
        RequireApplication();
        return frontEnd_.Ask(destinations, proposal, pageCount);
    }

    void ShowInformation(const std::string& text) override {
        RequireApplication();
        userInterface_.ShowInformation(text);
    }

    void ShowError(const std::string& text, const std::string& detail) override {
        RequireApplication();
        userInterface_.ShowError(text, detail);
    }

    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& defaultName,
                                               const std::string& filter) override {
        RequireApplication();
        return userInterface_.AskSaveFileName(title, defaultName, filter);
    }

    std::optional<std::string> AskFolder(const std::string& title) override {
        RequireApplication();
        return userInterface_.AskFolder(title);
    }

private:
    static void RequireApplication() {
        const QCoreApplication* running = QCoreApplication::instance();
        // With an application running, the caller must be on its thread. With none yet, gettid
        // equals getpid only on the process's initial thread, so only that thread passes.
        if (running != nullptr ? QThread::currentThread() != running->thread()
                               : ::gettid() != ::getpid()) {
            throw report::ReportError(
                "A biblioteca do DANFE só abre suas janelas na thread principal do "
                "programa.");
        }
        // Ensure makes the application when it is first needed; a null result ends the request
        // with a ReportError before any window code runs.
        if (report::gui::GuiApplication::Ensure() == nullptr) {
            throw report::ReportError(
                "A biblioteca do DANFE precisa de uma tela gráfica para abrir suas janelas, e o "
                "programa não tem nenhuma.");
        }
    }

    report::gui::QtFrontEnd frontEnd_;
    report::gui::QtUserInterface userInterface_;
};

}  // namespace

}  // namespace trevolan

extern "C" __attribute__((visibility("default"))) trevolan::LibraryWindows*
TrevolanLibraryWindows() {
    // The function-local static is built once, in a thread-safe way, on the first call, and it
    // lives until the process exits.
    static trevolan::QtLibraryWindows windows;
    return &windows;
}
