/*
 * Adapts the engine's front-end and print-dialog interfaces to the Qt windows. ShowPreview turns
 * the report's output settings into a PrintRequest for the preview window, ShowDesigner opens the
 * designer on the report's template, and Ask forwards to the print dialog. Install registers one
 * process-wide instance of each service.
 */
#include "report/gui/qt_front_end.h"

#include "platform/user_interface.h"
#include "report/gui/designer_window.h"
#include "report/gui/gui_application.h"
#include "report/gui/preview_window.h"
#include "report/gui/print_dialog.h"
#include "report/gui/qt_user_interface.h"
#include "report/report.h"

namespace trevolan::report::gui {

void QtFrontEnd::ShowPreview(Report& report, std::shared_ptr<const Document> document) {
    const OutputSettings& output = report.Output();
    PrintRequest request;
    request.printerName = output.printerName;
    request.copies = output.copies;
    request.showPrintDialog = output.showPrintDialog;
    // An empty title keeps PrintRequest's default job title, which the preview window leaves out
    // of its caption.
    if (std::string title = report.Title(); !title.empty()) {
        request.jobTitle = std::move(title);
    }
    PreviewWindow::ShowModal(std::move(document), std::move(request),
                             report.Template().settings.previewMaximized);
}

void QtFrontEnd::ShowDesigner(Report& report) {
    // A template set in memory has no file: the designer then asks for a name on the first save.
    DesignerWindow::ShowModal(report.Template(), report.TemplatePath(), &report.Pipelines(),
                              Report::SharedMeasurer());
}

std::optional<PrintChoice> QtFrontEnd::Ask(const std::vector<PrinterDestination>& destinations,
                                           const PrintChoice& proposal, int pageCount) {
    // No parent is passed, so the dialog opens over the active window.
    return PrintDialogWindow::Ask(destinations, proposal, pageCount);
}

bool QtFrontEnd::Install() {
    // With no display, Install returns before registering anything.
    if (GuiApplication::Ensure() == nullptr) {
        return false;
    }
    // Function-local statics live until the process ends, so the registered pointers stay valid;
    // calling Install again registers the same objects.
    static QtFrontEnd frontEnd;
    static QtUserInterface userInterface;
    SetUserInterface(&userInterface);
    RegisterFrontEnd(&frontEnd);
    RegisterPrintDialog(&frontEnd);
    return true;
}

}  // namespace trevolan::report::gui
