#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "report/output/printer_device.h"

class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace trevolan::report::gui {

// The print dialog: the CUPS destinations in a list, the proposed one selected, the number of
// copies, and the pages: all of them, or a range from one page to another.
class PrintDialogWindow : public QDialog {
    Q_OBJECT

public:
    PrintDialogWindow(const std::vector<PrinterDestination>& destinations,
                      const PrintChoice& proposal, int pageCount, QWidget* parent = nullptr);

    PrintChoice Choice() const;

    // Shows the dialog modally; std::nullopt when it is cancelled.
    static std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                          const PrintChoice& proposal, int pageCount,
                                          QWidget* parent = nullptr);

private:
    void UpdateButtons();
    QLayout* PageRangeRow(const PageRange& proposal, int pageCount);

    std::vector<PrinterDestination> destinations_;
    QListWidget* printers_;
    QSpinBox* copies_;
    QRadioButton* allPages_ = nullptr;
    QRadioButton* pageRange_ = nullptr;
    QSpinBox* firstPage_ = nullptr;
    QSpinBox* lastPage_ = nullptr;
    QPushButton* printButton_ = nullptr;
};

}  // namespace trevolan::report::gui
