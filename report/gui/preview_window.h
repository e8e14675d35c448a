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
class QTreeWidgetItem;

namespace trevolan::report::gui {

class PreviewWidget;

// The modal preview window: the pages in one scroll with a tool bar (print, zoom, page
// navigation and "Página n de m") and, when the document has an outline, the outline beside the
// pages, following the current page and hidden at will. The window is titled after the document
// (the print request's job title). It first shows the whole page, or the page's width when the
// whole page would be too small to read. Printing uses the report's copies and printer settings;
// failures go to the user-interface services.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    // Below this share of its real size a whole page is hard to read: the first view then shows
    // the page's width.
    static constexpr int ReadableZoomPercentage = 80;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar(QToolBar& toolBar);
    void BuildOutline();
    void UpdatePageControls();
    void ShowCurrentPageInOutline();
    void ApplyFirstView();
    // Large enough for the tool bar, within the screen.
    void ResizeToFit(const QToolBar& toolBar);
    QAction* Action(const char* name) const;

    std::shared_ptr<const Document> document_;
    PrintRequest printRequest_;
    PreviewWidget* preview_;
    QTreeWidget* outline_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    // Until the user chooses a zoom, the first view's rule follows the window's size.
    bool firstView_ = true;
};

}  // namespace trevolan::report::gui
