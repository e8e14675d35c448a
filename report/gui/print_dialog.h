#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "report/output/printer_device.h"

class QListWidget;
class QPushButton;
class QSpinBox;

namespace trevolan::report::gui {

// The print dialog: the CUPS destinations in a list, the proposed one selected, and the number of
// copies.
class PrintDialogWindow : public QDialog {
    Q_OBJECT

public:
    PrintDialogWindow(const std::vector<PrinterDestination>& destinations,
                      const PrintChoice& proposal, QWidget* parent = nullptr);

    PrintChoice Choice() const;

    // Shows the dialog modally; std::nullopt when it is cancelled.
    static std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                          const PrintChoice& proposal, QWidget* parent = nullptr);

private:
    void UpdateButtons();

    std::vector<PrinterDestination> destinations_;
    QListWidget* printers_;
    QSpinBox* copies_;
    QPushButton* printButton_ = nullptr;
};

}  // namespace trevolan::report::gui
