#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "report/gui/designer_document.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace trevolan::report::gui {

class DesignerCanvas;
class DesignerProperties;

// The end-user designer, modal: the tree of bands, groups, subreports and elements, the page
// canvas between rulers in millimetres and the property editor, with menus, a tool bar and a
// context menu to add elements where the user clicks, delete, copy and paste them, align a
// selection, undo and redo every change, zoom, show the grid, preview the template over the
// bound data, and save it to its file or under another name. Escape never closes it; closing
// with unsaved changes asks whether to save them. Failures go to the user-interface services.
class DesignerWindow : public QDialog {
    Q_OBJECT

public:
    // pipelines may be nullptr; the views must outlive the window.
    DesignerWindow(ReportTemplate reportTemplate, std::string path, const PipelineSet* pipelines,
                   std::shared_ptr<const TextMeasurer> measurer, QWidget* parent = nullptr);

    DesignerDocument& Document() { return document_; }
    DesignerCanvas& Canvas() { return *canvas_; }
    QTreeWidget& Tree() { return *tree_; }

    // False when the user cancelled or the file could not be written (the error was shown).
    bool SaveTemplate();
    bool SaveTemplateAs();
    void ShowPreview();

    static void ShowModal(ReportTemplate reportTemplate, std::string path,
                          const PipelineSet* pipelines,
                          std::shared_ptr<const TextMeasurer> measurer, QWidget* parent = nullptr);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* Action(const char* name) const;
    void BuildActions();
    void BuildMenus();
    void BuildToolBar(QToolBar& toolBar);
    void ShowContextMenu(const QPoint& globalPosition, int band, PagePoint atMm);
    void UpdateActions();
    // The view starts on the first band that holds something, the page's width in view.
    void ShowFirstContent();
    void BuildTree();
    void AddBandItem(QTreeWidgetItem* parent, int band);
    void ShowSelectionInTree();
    void UpdateTitle();

    DesignerDocument document_;
    QTreeWidget* tree_;
    QScrollArea* scrollArea_;
    DesignerCanvas* canvas_;
    DesignerProperties* properties_;
    QLabel* zoomLabel_ = nullptr;
    bool showingSelection_ = false;
    bool shown_ = false;
};

}  // namespace trevolan::report::gui
