#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "report/gui/designer_document.h"

class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace trevolan::report::gui {

class DesignerCanvas;
class DesignerProperties;

// The end-user designer, modal: the tree of bands, groups, subreports and elements, the page
// canvas and the property editor, with tools to add and delete elements, preview the template over
// the bound data, and save it to its file or under another name. Closing with unsaved changes asks
// whether to save them. Failures go to the user-interface services.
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

private:
    void BuildToolBar();
    void BuildTree();
    void AddBandItem(QTreeWidgetItem* parent, int band);
    void ShowSelectionInTree();
    void UpdateTitle();

    DesignerDocument document_;
    QTreeWidget* tree_;
    QScrollArea* scrollArea_;
    DesignerCanvas* canvas_;
    DesignerProperties* properties_;
    bool showingSelection_ = false;
};

}  // namespace trevolan::report::gui
