#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "report/front_end.h"
#include "report/output/printer_device.h"

namespace trevolan::report::gui {

// The report engine's windows in Qt: the modal preview window, the designer and the print
// dialog. Install registers them, with the Qt user-interface services, for the whole process.
class QtFrontEnd : public FrontEnd, public PrintDialog {
public:
    void ShowPreview(Report& report, std::shared_ptr<const Document> document) override;
    void ShowDesigner(Report& report) override;
    std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                   const PrintChoice& proposal, int pageCount) override;

    // Registers the preview, the designer, the print dialog and the user-interface services,
    // making a QApplication when the host has none (it lives until the process ends). Returns
    // false, registering nothing, when there is no display: the engine then runs headless.
    static bool Install();
};

}  // namespace trevolan::report::gui
