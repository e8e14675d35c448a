#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "report/document/document.h"
#include "report/template/pipeline_set.h"
#include "report/template/template_model.h"
#include "report/text/text_measurer.h"

namespace trevolan::report::gui {

// One band as the designer lays it out: the main report's bands in printing order, each followed
// by the bands of the subreports it holds.
struct DesignerBand {
    Band* band = nullptr;
    QString title;
    // 0 for the main report, one more for each subreport level.
    int depth = 0;
    // The width the band's elements are placed in: the printable width, or a subreport's column.
    double widthMm = 0;
    // The pipeline its data elements read when they name none.
    std::string pipeline;
    // The page background covers the printable area whatever its own height says.
    double shownHeightMm = 0;
};

// The template being designed: the edited copy, its file, the bound pipelines for field lists and
// the preview, the selection, and every edit the windows make. Bands keep their addresses while
// the designer runs; elements are addressed by band and position, since adding or deleting one
// moves the others.
class DesignerDocument : public QObject {
    Q_OBJECT

public:
    // pipelines may be nullptr (no data bound); the views must outlive the designer.
    DesignerDocument(ReportTemplate reportTemplate, std::string path, const PipelineSet* pipelines,
                     std::shared_ptr<const TextMeasurer> measurer, QObject* parent = nullptr);

    const ReportTemplate& Template() const { return template_; }
    const std::string& Path() const { return path_; }
    bool Modified() const { return modified_; }
    const TextMeasurer& Measurer() const { return *measurer_; }
    const std::vector<DesignerBand>& Bands() const { return bands_; }

    int SelectedBand() const { return selectedBand_; }
    int SelectedElement() const { return selectedElement_; }
    // nullptr when no element is selected.
    Element* Selected();
    const Element* Selected() const;
    // element -1 selects the band alone; -1, -1 selects nothing.
    void Select(int band, int element);

    // Geometry of the selected element; negative positions and sizes stop at zero.
    void MoveSelected(double rightMm, double downMm);
    void ResizeSelected(double widerMm, double tallerMm);
    void SetSelectedBox(BoxMm box);
    // After the property editor changed the selected element or band in place.
    void SelectedEdited();
    // Raises ReportError when another element has the name or the name is empty.
    void RenameSelected(const std::string& name);

    // Into the selected band (the detail band when none is selected), at its top left, selected.
    void AddElement(ElementKind kind);
    void DeleteSelected();
    std::string NewElementName(ElementKind kind) const;

    // The pipelines the template and the binding name, and the fields of a bound one.
    std::vector<std::string> PipelineNames() const;
    std::vector<std::string> FieldNames(const std::string& pipeline) const;

    // The template checked and written to its file, or to a new one that becomes its file.
    // Failures raise ReportError and leave the document modified.
    void Save();
    void SaveAs(const std::string& path);

    // The template as edited, laid out over the bound pipelines.
    std::shared_ptr<const Document> RenderPreview() const;

signals:
    // Geometry or properties changed.
    void Changed();
    // Elements were added, deleted or renamed.
    void StructureChanged();
    void SelectionChanged();
    void ModifiedChanged(bool modified);

private:
    void RebuildBands();
    void AddBand(Band& band, QString title, int depth, double widthMm, const std::string& pipeline);
    void AddSubreportBands(Band& band, int depth);
    void MarkModified();

    ReportTemplate template_;
    std::string path_;
    const PipelineSet* pipelines_;
    std::shared_ptr<const TextMeasurer> measurer_;
    std::vector<DesignerBand> bands_;
    int selectedBand_ = -1;
    int selectedElement_ = -1;
    bool modified_ = false;
};

}  // namespace trevolan::report::gui
