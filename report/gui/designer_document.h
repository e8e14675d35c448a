#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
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
    // Where the band starts, from the left margin of the page: a subreport's bands start where
    // its element does.
    double leftMm = 0;
    // The width the band's elements are placed in: the printable width, or a subreport's column.
    double widthMm = 0;
    // The pipeline its data elements read when they name none.
    std::string pipeline;
    // The page background covers the printable area whatever its own height says.
    double shownHeightMm = 0;
};

// An element by its band and its position in the band.
struct ElementPlace {
    int band = -1;
    int element = -1;

    bool operator==(const ElementPlace&) const = default;
};

enum class AlignEdge { Left, Right, Top, Bottom };
enum class SizeMatch { Width, Height };

// The template being designed: the edited copy, its file, the bound pipelines for field lists and
// the preview, the selection, and every edit the windows make, each one a step that can be
// undone and redone. Bands keep their addresses until a step is undone or redone (then
// StructureChanged); elements are addressed by band and position, since adding or deleting one
// moves the others.
class DesignerDocument : public QObject {
    Q_OBJECT

public:
    // Positions and sizes are kept to the hundredth of a millimetre, as the editor shows them,
    // so that saved files hold plain numbers.
    static constexpr double GeometryStepMm = 0.01;

    // pipelines may be nullptr (no data bound); the views must outlive the designer.
    DesignerDocument(ReportTemplate reportTemplate, std::string path, const PipelineSet* pipelines,
                     std::shared_ptr<const TextMeasurer> measurer, QObject* parent = nullptr);

    const ReportTemplate& Template() const { return template_; }
    const std::string& Path() const { return path_; }
    bool Modified() const { return !undoStack_.isClean(); }
    const TextMeasurer& Measurer() const { return *measurer_; }
    const std::vector<DesignerBand>& Bands() const { return bands_; }
    QUndoStack& UndoStack() { return undoStack_; }

    // The primary selection: the element last clicked, or a band alone (element -1).
    int SelectedBand() const { return selectedBand_; }
    int SelectedElement() const { return selectedElement_; }
    // Every selected element, the primary one last.
    const std::vector<ElementPlace>& Selection() const { return selection_; }
    bool IsSelected(int band, int element) const;
    // nullptr when no element is selected.
    Element* Selected();
    const Element* Selected() const;
    Element& ElementAt(ElementPlace place);
    // element -1 selects the band alone; -1, -1 selects nothing.
    void Select(int band, int element);
    // Adds the element to the selection or takes it out (Shift or Ctrl with a click).
    void ToggleSelected(int band, int element);
    // Makes a selected element the primary one: the one the others align to and the handles
    // resize.
    void MakePrimary(int band, int element);

    // Geometry of the selected elements; negative positions and sizes stop at zero.
    void MoveSelected(double rightMm, double downMm);
    void ResizeSelected(double widerMm, double tallerMm);
    void SetSelectedBox(BoxMm box);
    // Several boxes in one step; steps of the same gesture (a drag) merge into one.
    void SetBoxes(const std::vector<std::pair<ElementPlace, BoxMm>>& boxes, int gesture = 0);
    // A new number for a gesture whose steps merge.
    int NewGesture() { return ++lastGesture_; }
    // Changes the selected element, or the selected band alone; what names the property, so
    // that typing into one editor makes one step.
    void EditSelected(const QString& what, const std::function<void(Element&)>& change);
    void EditSelectedBand(const QString& what, const std::function<void(Band&)>& change);
    // Raises ReportError when another element has the name or the name is empty.
    void RenameSelected(const std::string& name);

    // Into the band (the selected band, else the detail band) at the position, selected.
    void AddElement(ElementKind kind, int band = -1, std::optional<PagePoint> atMm = {});
    void DeleteSelected();
    std::string NewElementName(ElementKind kind) const;

    // The selected elements onto the designer's clipboard, shared by every designer of the
    // process; pasted copies get names of their own and go into the selected band.
    void CopySelected();
    bool CanPaste() const;
    void Paste();
    // Lines the selection up with the primary element, or gives it the primary's size.
    void AlignSelected(AlignEdge edge);
    void MatchSelectedSize(SizeMatch match);

    // The pipelines the template and the binding name, and the fields of a bound one.
    std::vector<std::string> PipelineNames() const;
    std::vector<std::string> FieldNames(const std::string& pipeline) const;

    // The template checked and written to its file, or to a new one that becomes its file; the
    // file replaced is kept as "<name>.bak". Failures raise ReportError and leave the document
    // modified.
    void Save();
    void SaveAs(const std::string& path);

    // The template as edited, laid out over the bound pipelines.
    std::shared_ptr<const Document> RenderPreview() const;

signals:
    // Geometry or properties changed.
    void Changed();
    // Elements were added, deleted or renamed, or a step was undone or redone.
    void StructureChanged();
    void SelectionChanged();
    void ModifiedChanged(bool modified);

private:
    class Step;
    struct State {
        ReportTemplate reportTemplate;
        std::vector<ElementPlace> selection;
        int selectedBand = -1;
        int selectedElement = -1;
    };

    // Runs the change on the template and records it as one step named text; steps with the
    // same merge key follow each other into one.
    void Change(const QString& text, const QString& mergeKey, const std::function<void()>& change,
                bool structural);
    State Current() const;
    void Restore(const State& state);
    void RebuildBands();
    void AddBand(Band& band, QString title, int depth, double leftMm, double widthMm,
                 const std::string& pipeline);
    void AddSubreportBands(Band& band, int depth, double leftMm);
    void SetSelection(std::vector<ElementPlace> selection, int band);
    void WriteTo(const std::string& path);
    // The name, or the name's stem with the first free number, free in the template and in
    // alsoTaken.
    std::string UnusedName(const std::string& wanted,
                           const std::vector<std::string>& alsoTaken = {}) const;
    // Changes the selected elements' boxes with the primary one's box as reference.
    void ReshapeSelected(const std::function<void(BoxMm& box, const BoxMm& reference)>& reshape);

    ReportTemplate template_;
    std::string path_;
    const PipelineSet* pipelines_;
    std::shared_ptr<const TextMeasurer> measurer_;
    std::vector<DesignerBand> bands_;
    std::vector<ElementPlace> selection_;
    int selectedBand_ = -1;
    int selectedElement_ = -1;
    int lastGesture_ = 0;
    QUndoStack undoStack_;
};

}  // namespace trevolan::report::gui
