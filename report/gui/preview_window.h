#pragma once

#include <QDialog>

#include <memory>

#include "report/document/document.h"
#include "report/output/printer_device.h"

class QAction;
class QLabel;
class QSpinBox;
class QToolBar;
class QTreeWidget;

namespace trevolan::report::gui {

class PreviewWidget;

// The modal preview window: the page view with a tool bar (print, zoom, page navigation and
// "Página n de m") and, when the document has an outline, the outline beside the pages. Printing
// uses the report's copies and printer settings; failures go to the user-interface services.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    PreviewWindow(std::shared_ptr<const Document> document, PrintRequest printRequest,
                  QWidget* parent = nullptr);

    PreviewWidget& Preview() { return *preview_; }
    // nullptr when the document has no outline.
    QTreeWidget* OutlinePanel() { return outline_; }
    QString PageText() const;

    // Prints through the registered print dialog, as the tool bar's button does.
    void PrintDocument();

    // Shows the window modally (maximized or at its own size) and returns when it is closed.
    static void ShowModal(std::shared_ptr<const Document> document, PrintRequest printRequest,
                          bool maximized, QWidget* parent = nullptr);

private:
    void BuildToolBar(QToolBar& toolBar);
    void BuildOutline();
    void UpdatePageControls();

    std::shared_ptr<const Document> document_;
    PrintRequest printRequest_;
    PreviewWidget* preview_;
    QTreeWidget* outline_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
};

}  // namespace trevolan::report::gui
