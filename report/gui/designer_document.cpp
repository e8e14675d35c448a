/*
 * Keeps a report template open for editing: it flattens the template's bands, including those
 * inside subreports, into one ordered list of DesignerBand entries, tracks which elements are
 * selected, and routes every edit through Change so that it becomes an undoable step. The band
 * entries point into template_, so RebuildBands runs after every change or restore that touches
 * the template, before anything indexes bands_ again. Selections are band and element positions in
 * that list, and the last one is the primary element that Selected returns. Copying goes to a
 * clipboard shared by the process, and saving keeps a backup of the replaced file.
 */
#include "report/gui/designer_document.h"

#include <QUndoCommand>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/file_io.h"
#include "platform/text.h"
#include "report/layout/layout_engine.h"
#include "report/layout/layout_template.h"
#include "report/template/template_writer.h"
#include "report/text/report_error.h"

namespace trevolan::report::gui {

namespace {

// The name prefix, default box in millimetres and starting text given to a newly added element of
// one kind.
struct NewElementShape {
    const char* namePrefix;
    BoxMm box;
    const char* text;
};

// What a new element of each kind starts as; names follow the report pack's habit.
NewElementShape ShapeOf(ElementKind kind) {
    // Each kind but Subreport returns its shape; a subreport drops out of the switch to the throw,
    // so AddElement refuses it before changing anything.
    switch (kind) {
        case ElementKind::Label:
            return {"ppLabel", {0, 0, 30, 5}, "Rótulo"};
        case ElementKind::DataText:
            return {"ppDBText", {0, 0, 30, 5}, ""};
        case ElementKind::Memo:
            return {"ppDBMemo", {0, 0, 60, 15}, ""};
        case ElementKind::SystemVariable:
            return {"ppSystemVariable", {0, 0, 20, 5}, "{page}/{pages}"};
        case ElementKind::Image:
            return {"ppImage", {0, 0, 30, 20}, ""};
        case ElementKind::BarCode:
            return {"ppDBBarCode", {0, 0, 80, 12}, ""};
        case ElementKind::Line:
            return {"ppLine", {0, 0, 50, 1}, ""};
        case ElementKind::Rectangle:
            return {"ppShape", {0, 0, 40, 20}, ""};
        case ElementKind::Subreport:
            break;
    }
    throw ReportError("Sub-relatórios não podem ser incluídos no designer.");
}

// A column's width is the explicit one when positive; otherwise the element's width less the gaps,
// shared among the columns, so 100 mm with 3 columns and 5 mm gaps gives (100 - 10) / 3 = 30 mm.
// Fewer than one column counts as one, and a negative result becomes 0.
double SubreportColumnWidthMm(const Element& element) {
    const Subreport& subreport = *element.subreport;
    if (subreport.columnWidthMm > 0) {
        return subreport.columnWidthMm;
    }
    int columns = std::max(subreport.columns, 1);
    return std::max(0.0, (element.box.width - subreport.columnGapMm * (columns - 1)) / columns);
}

// Appends a name unless it is empty or SameText matches it with one already listed, so the first
// spelling met is kept and first-seen order is preserved.
void AddName(std::vector<std::string>& names, const std::string& name) {
    if (name.empty()) {
        return;
    }
    bool known = std::any_of(names.begin(), names.end(),
                             [&name](const std::string& other) { return SameText(other, name); });
    if (!known) {
        names.push_back(name);
    }
}

// The result is a multiple of the step only when 1 / GeometryStepMm is a whole number, since that
// quotient is rounded before dividing.
double ToStep(double millimetres) {
    // Divided, not multiplied by the step, so that 13.6 stays the number written as "13.6".
    return std::round(millimetres / DesignerDocument::GeometryStepMm) /
           std::round(1 / DesignerDocument::GeometryStepMm);
}

// Negative coordinates and sizes are raised to 0 before stepping, so moving past the band's left
// or top edge stops at the edge and shrinking stops at zero size.
BoxMm Stored(BoxMm box) {
    return {ToStep(std::max(box.left, 0.0)), ToStep(std::max(box.top, 0.0)),
            ToStep(std::max(box.width, 0.0)), ToStep(std::max(box.height, 0.0))};
}

// What the designer copied, for every designer of the process.
std::vector<Element>& Clipboard() {
    // A function-local static, so it exists from first use and holds copies of elements, not their
    // places; a paste still works after the copied elements change or go away.
    static std::vector<Element> elements;
    return elements;
}

}  // namespace

// One step of the undo history: the template and the selection before and after it.
class DesignerDocument::Step : public QUndoCommand {
public:
    // The mergeKey picks which later steps fold into this one; an empty key means the step never
    // merges.
    Step(DesignerDocument& document, const QString& text, QString mergeKey, State before,
         State after)
        : QUndoCommand(text),
          document_(document),
          mergeKey_(std::move(mergeKey)),
          before_(std::move(before)),
          after_(std::move(after)) {}

    // Undo and redo restore whole snapshots, replacing the template and selection rather than
    // reversing the edit.
    void undo() override { document_.Restore(before_); }
    // The change is already made when the step is recorded.
    void redo() override {
        // QUndoStack::push calls redo right away; the first call only marks the step as recorded,
        // because Change has already made the edit.
        if (recorded_) {
            document_.Restore(after_);
        }
        recorded_ = true;
    }
    // QUndoStack tries mergeWith only between commands with the same id other than -1, so every
    // keyed step shares id 1 and mergeWith itself compares the keys.
    int id() const override { return mergeKey_.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const Step*>(other);
        if (next->mergeKey_ != mergeKey_) {
            return false;
        }
        // The merged step keeps its own before state and takes the newer after state, so one undo
        // returns to where the whole gesture began.
        after_ = next->after_;
        // A drag back to where it began leaves nothing to undo.
        setObsolete(after_.reportTemplate == before_.reportTemplate);
        return true;
    }

private:
    DesignerDocument& document_;
    QString mergeKey_;
    State before_;
    State after_;
    // False until the first redo, which is the one that push makes.
    bool recorded_ = false;
};

DesignerDocument::DesignerDocument(ReportTemplate reportTemplate, std::string path,
                                   const PipelineSet* pipelines,
                                   std::shared_ptr<const TextMeasurer> measurer, QObject* parent)
    : QObject(parent),
      template_(std::move(reportTemplate)),
      path_(std::move(path)),
      pipelines_(pipelines),
      measurer_(std::move(measurer)) {
    // Builds the band list before anything can ask for a band, since selections and edits index
    // bands_.
    RebuildBands();
    // The stack becomes clean on save and on undoing back to the saved state; either way the
    // window hears whether the document now differs from its file.
    connect(&undoStack_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { emit ModifiedChanged(!clean); });
}

void DesignerDocument::AddBand(Band& band, QString title, int depth, double leftMm,
                               double widthMm, const std::string& pipeline) {
    // Subreport bands are added straight after the band that holds them, one level deeper, so each
    // follows its parent in the list.
    bands_.push_back({&band, std::move(title), depth, leftMm, widthMm, pipeline, 0});
    AddSubreportBands(band, depth + 1, leftMm);
}

// Nested subreports recurse through AddBand, with each level's left offset added to the element's
// left, so a band's leftMm is its distance from the page's printable left edge.
void DesignerDocument::AddSubreportBands(Band& band, int depth, double leftMm) {
    for (const Element& element : band.elements) {
        if (!element.subreport) {
            continue;
        }
        Subreport& subreport = *element.subreport;
        // Titles start with the subreport element's name, which is why renaming an element is a
        // structural change.
        QString prefix = QString::fromStdString(element.name) + QStringLiteral(": ");
        double left = leftMm + element.box.left;
        double width = SubreportColumnWidthMm(element);
        const std::string& pipeline = subreport.pipeline;
        // Within a subreport the order matches the page's: column header, group headers outermost
        // first, detail, group footers innermost first, summary.
        if (subreport.columnHeader) {
            AddBand(*subreport.columnHeader, prefix + QStringLiteral("cabeçalho de coluna"), depth,
                    left, width, pipeline);
        }
        for (Group& group : subreport.groups) {
            if (group.header) {
                AddBand(*group.header,
                        prefix + QStringLiteral("cabeçalho do grupo ") +
                            QString::fromStdString(group.name),
                        depth, left, width, pipeline);
            }
        }
        AddBand(subreport.detail, prefix + QStringLiteral("detalhe"), depth, left, width,
                pipeline);
        for (auto group = subreport.groups.rbegin(); group != subreport.groups.rend(); ++group) {
            if (group->footer) {
                AddBand(*group->footer,
                        prefix + QStringLiteral("rodapé do grupo ") +
                            QString::fromStdString(group->name),
                        depth, left, width, pipeline);
            }
        }
        if (subreport.summary) {
            AddBand(*subreport.summary, prefix + QStringLiteral("sumário"), depth, left, width,
                    pipeline);
        }
    }
}

// Printing order of the report pack's designer: header, group headers from the outermost,
// detail, group footers from the innermost, summary, footer; the background comes first.
void DesignerDocument::RebuildBands() {
    bands_.clear();
    const ReportSettings& settings = template_.settings;
    // Every top-level band is as wide as the page between its left and right margins.
    double width = settings.PageWidthMm() - settings.margins.left - settings.margins.right;
    std::string pipeline = template_.mainPipeline;
    // The live pipelines' main pipeline, when there is one, wins over the name stored in the
    // template.
    if (pipelines_ != nullptr && !pipelines_->MainPipeline().empty()) {
        pipeline = pipelines_->MainPipeline();
    }
    if (template_.pageBackground) {
        AddBand(*template_.pageBackground, QStringLiteral("Fundo da página"), 0, 0, width,
                pipeline);
        // Only the background is given a shown height: the page's height between its margins. It
        // is added first after the clear, so front() is its entry even when subreport bands follow
        // it.
        bands_.front().shownHeightMm =
            settings.PageHeightMm() - settings.margins.top - settings.margins.bottom;
    }
    if (template_.pageHeader) {
        AddBand(*template_.pageHeader, QStringLiteral("Cabeçalho de página"), 0, 0, width,
                pipeline);
    }
    for (Group& group : template_.groups) {
        if (group.header) {
            AddBand(*group.header,
                    QStringLiteral("Cabeçalho do grupo ") + QString::fromStdString(group.name), 0,
                    0, width, pipeline);
        }
    }
    // The detail band is always present, so AddElement and Paste can always find it as a fallback.
    AddBand(template_.detail, QStringLiteral("Detalhe"), 0, 0, width, pipeline);
    for (auto group = template_.groups.rbegin(); group != template_.groups.rend(); ++group) {
        if (group->footer) {
            AddBand(*group->footer,
                    QStringLiteral("Rodapé do grupo ") + QString::fromStdString(group->name), 0,
                    0, width, pipeline);
        }
    }
    if (template_.summary) {
        AddBand(*template_.summary, QStringLiteral("Sumário"), 0, 0, width, pipeline);
    }
    if (template_.pageFooter) {
        AddBand(*template_.pageFooter, QStringLiteral("Rodapé de página"), 0, 0, width,
                pipeline);
    }
}

// A full copy of the template, so a snapshot stays unchanged by later edits.
DesignerDocument::State DesignerDocument::Current() const {
    return {template_, selection_, selectedBand_, selectedElement_};
}

void DesignerDocument::Restore(const State& state) {
    // Replacing the template invalidates every band pointer, hence the rebuild before the
    // selection, which indexes bands, is put back.
    template_ = state.reportTemplate;
    RebuildBands();
    selection_ = state.selection;
    selectedBand_ = state.selectedBand;
    selectedElement_ = state.selectedElement;
    emit StructureChanged();
    emit Changed();
    emit SelectionChanged();
}

void DesignerDocument::Change(const QString& text, const QString& mergeKey,
                              const std::function<void()>& change, bool structural) {
    // The whole template is copied before and compared after, so an edit that changes nothing
    // leaves no undo step.
    State before = Current();
    change();
    if (template_ == before.reportTemplate) {
        // Only the selection may have moved; selectedElement_ follows from the selection, so it is
        // not compared.
        if (selection_ != before.selection || selectedBand_ != before.selectedBand) {
            emit SelectionChanged();
        }
        return;
    }
    // The rebuild comes before Current so the after snapshot and the band list both match the
    // edited template.
    RebuildBands();
    undoStack_.push(new Step(*this, text, mergeKey, std::move(before), Current()));
    // A structural change emits StructureChanged and SelectionChanged as well as Changed; a plain
    // one emits only Changed, so edits that also move the selection must be structural.
    if (structural) {
        emit StructureChanged();
    }
    emit Changed();
    if (structural) {
        emit SelectionChanged();
    }
}

// No bounds check: the place must be valid in the current band list.
Element& DesignerDocument::ElementAt(ElementPlace place) {
    return bands_[static_cast<std::size_t>(place.band)]
        .band->elements[static_cast<std::size_t>(place.element)];
}

Element* DesignerDocument::Selected() {
    // A band may be selected with no element, giving selectedBand_ >= 0 and selectedElement_ ==
    // -1.
    if (selectedBand_ < 0 || selectedElement_ < 0) {
        return nullptr;
    }
    return &ElementAt({selectedBand_, selectedElement_});
}

const Element* DesignerDocument::Selected() const {
    return const_cast<DesignerDocument*>(this)->Selected();
}

bool DesignerDocument::IsSelected(int band, int element) const {
    return std::find(selection_.begin(), selection_.end(), ElementPlace{band, element}) !=
           selection_.end();
}

// The last place is the primary; an empty selection keeps the given band selected with no element.
// No signal is sent, so callers emit it.
void DesignerDocument::SetSelection(std::vector<ElementPlace> selection, int band) {
    selection_ = std::move(selection);
    selectedBand_ = selection_.empty() ? band : selection_.back().band;
    selectedElement_ = selection_.empty() ? -1 : selection_.back().element;
}

// A band out of range clears the selection; an element index past the band's end, or any negative
// one, selects just the band.
void DesignerDocument::Select(int band, int element) {
    if (band < 0 || band >= static_cast<int>(bands_.size())) {
        band = -1;
        element = -1;
    } else if (element >=
               static_cast<int>(bands_[static_cast<std::size_t>(band)].band->elements.size())) {
        element = -1;
    }
    element = std::max(element, -1);
    std::vector<ElementPlace> selection;
    if (element >= 0) {
        selection.push_back({band, element});
    }
    // Selecting what is already selected sends no signal.
    if (selection == selection_ && band == selectedBand_) {
        return;
    }
    SetSelection(std::move(selection), band);
    emit SelectionChanged();
}

// A toggled-in element goes last and becomes primary; toggling one out makes the new last place
// primary, or leaves only the given band selected when none remain.
void DesignerDocument::ToggleSelected(int band, int element) {
    if (band < 0 || element < 0 ||
        element >= static_cast<int>(bands_[static_cast<std::size_t>(band)].band->elements.size())) {
        return;
    }
    std::vector<ElementPlace> selection = selection_;
    auto found = std::find(selection.begin(), selection.end(), ElementPlace{band, element});
    if (found != selection.end()) {
        selection.erase(found);
    } else {
        selection.push_back({band, element});
    }
    SetSelection(std::move(selection), band);
    emit SelectionChanged();
}

// Moving the place to the end makes it primary while the others keep their order, so [a, b, c]
// with a made primary becomes [b, c, a]. A place that is missing or already last changes nothing.
void DesignerDocument::MakePrimary(int band, int element) {
    auto found = std::find(selection_.begin(), selection_.end(), ElementPlace{band, element});
    if (found == selection_.end() || found + 1 == selection_.end()) {
        return;
    }
    std::rotate(found, found + 1, selection_.end());
    SetSelection(selection_, band);
    emit SelectionChanged();
}

// Without a gesture, each call is its own undo step, as for one arrow key press.
void DesignerDocument::MoveSelected(double rightMm, double downMm) {
    std::vector<std::pair<ElementPlace, BoxMm>> boxes;
    for (ElementPlace place : selection_) {
        BoxMm box = ElementAt(place).box;
        box.left += rightMm;
        box.top += downMm;
        boxes.emplace_back(place, box);
    }
    SetBoxes(boxes);
}

// Stored clamps the grown sizes, so a negative step never takes a width or height below 0.
void DesignerDocument::ResizeSelected(double widerMm, double tallerMm) {
    std::vector<std::pair<ElementPlace, BoxMm>> boxes;
    for (ElementPlace place : selection_) {
        BoxMm box = ElementAt(place).box;
        box.width += widerMm;
        box.height += tallerMm;
        boxes.emplace_back(place, box);
    }
    SetBoxes(boxes);
}

// Only the primary element's box is set, even when more are selected.
void DesignerDocument::SetSelectedBox(BoxMm box) {
    if (Selected() != nullptr) {
        SetBoxes({{ElementPlace{selectedBand_, selectedElement_}, box}});
    }
}

void DesignerDocument::SetBoxes(const std::vector<std::pair<ElementPlace, BoxMm>>& boxes,
                                int gesture) {
    // Calls with the same nonzero gesture share a key and merge into one undo step, so a whole
    // drag undoes at once; gesture 0 gives an empty key and never merges.
    QString mergeKey = gesture != 0 ? QStringLiteral("gesture %1").arg(gesture) : QString();
    Change(
        QStringLiteral("Mover"), mergeKey,
        [this, &boxes] {
            // Every box passes through Stored, so it lands on the geometry step and never below 0.
            for (const auto& [place, box] : boxes) {
                ElementAt(place).box = Stored(box);
            }
        },
        false);
}

void DesignerDocument::EditSelected(const QString& what,
                                    const std::function<void(Element&)>& change) {
    Element* element = Selected();
    if (element == nullptr) {
        return;
    }
    // The key joins what is edited with the element's place, so repeated edits of one property of
    // one element, such as typing, merge into a single undo step.
    QString mergeKey = QStringLiteral("%1 %2 %3").arg(what).arg(selectedBand_).arg(selectedElement_);
    // The element pointer stays valid because Change runs the edit before it rebuilds the band
    // list.
    Change(QStringLiteral("Alterar ") + what, mergeKey, [element, &change] { change(*element); },
           false);
}

void DesignerDocument::EditSelectedBand(const QString& what,
                                        const std::function<void(Band&)>& change) {
    // Applies only while a band is selected with no element in it.
    if (selectedBand_ < 0 || Selected() != nullptr) {
        return;
    }
    Band& band = *bands_[static_cast<std::size_t>(selectedBand_)].band;
    QString mergeKey = QStringLiteral("%1 %2").arg(what).arg(selectedBand_);
    Change(QStringLiteral("Alterar ") + what, mergeKey, [&band, &change] { change(band); }, false);
}

void DesignerDocument::RenameSelected(const std::string& name) {
    Element* element = Selected();
    // The early return compares the name as given, before trimming; a name differing only by
    // surrounding spaces goes on to the checks.
    if (element == nullptr || element->name == name) {
        return;
    }
    std::string trimmed = Trim(name);
    if (trimmed.empty()) {
        throw ReportError("Todo elemento precisa de um nome.");
    }
    const Element* other = template_.FindElement(trimmed);
    // Finding the element itself is allowed, so a rename that only changes the spelling of its own
    // name goes through.
    if (other != nullptr && other != element) {
        throw ReportError("Já existe um elemento com o nome \"" + trimmed + "\".");
    }
    Band& band = *bands_[static_cast<std::size_t>(selectedBand_)].band;
    Change(
        QStringLiteral("Renomear"), QString(),
        [element, &band, &trimmed] {
            // Shifts in the same band follow the element under its new name.
            for (Element& sibling : band.elements) {
                if (SameText(sibling.shiftRelativeTo, element->name)) {
                    sibling.shiftRelativeTo = trimmed;
                }
            }
            element->name = trimmed;
        },
        true);
}

std::string DesignerDocument::UnusedName(const std::string& wanted,
                                         const std::vector<std::string>& alsoTaken) const {
    auto taken = [this, &alsoTaken](const std::string& name) {
        return template_.FindElement(name) != nullptr ||
               std::any_of(alsoTaken.begin(), alsoTaken.end(),
                           [&name](const std::string& other) { return SameText(other, name); });
    };
    // A free name is returned as wanted; otherwise trailing digits are cut and numbers from 1 are
    // tried, so a taken "ppLabel3" leads to "ppLabel1", "ppLabel2" and so on until one is free,
    // and a taken "Total" to "Total1".
    if (!taken(wanted)) {
        return wanted;
    }
    std::string prefix = wanted;
    while (!prefix.empty() && std::isdigit(static_cast<unsigned char>(prefix.back()))) {
        prefix.pop_back();
    }
    // A name made only of digits leaves an empty prefix, so plain numbers are tried. The loop ends
    // because only finitely many names are taken.
    for (int number = 1;; ++number) {
        std::string name = prefix + std::to_string(number);
        if (!taken(name)) {
            return name;
        }
    }
}

std::string DesignerDocument::NewElementName(ElementKind kind) const {
    return UnusedName(std::string(ShapeOf(kind).namePrefix) + "1");
}

// ShapeOf is called first so a subreport throws before any change. The band falls back from the
// given one to the selected one, then to the detail band.
void DesignerDocument::AddElement(ElementKind kind, int band, std::optional<PagePoint> atMm) {
    NewElementShape shape = ShapeOf(kind);
    if (band < 0 || band >= static_cast<int>(bands_.size())) {
        band = selectedBand_;
    }
    if (band < 0) {
        auto detail = std::find_if(bands_.begin(), bands_.end(), [this](const DesignerBand& entry) {
            return entry.band == &template_.detail;
        });
        band = static_cast<int>(detail - bands_.begin());
    }
    Element element(kind, NewElementName(kind), shape.box);
    element.text = shape.text;
    // A given point replaces only the left and top; the size stays the kind's default.
    if (atMm) {
        element.box.left = atMm->x;
        element.box.top = atMm->y;
    }
    element.box = Stored(element.box);
    Band& target = *bands_[static_cast<std::size_t>(band)].band;
    Change(
        QStringLiteral("Incluir ") + QString::fromStdString(element.name), QString(),
        [this, &target, &element, band] {
            // The element is moved in; the lambda relies on Change calling it once. The new
            // element becomes the only selection.
            target.elements.push_back(std::move(element));
            SetSelection({{band, static_cast<int>(target.elements.size()) - 1}}, band);
        },
        true);
}

void DesignerDocument::DeleteSelected() {
    if (selection_.empty()) {
        return;
    }
    int primaryBand = selectedBand_;
    Change(
        QStringLiteral("Excluir"), QString(),
        [this, primaryBand] {
            std::vector<ElementPlace> doomed = selection_;
            // From the last, so that positions still to delete stay right.
            std::sort(doomed.begin(), doomed.end(), [](ElementPlace left, ElementPlace right) {
                return left.band != right.band ? left.band > right.band
                                               : left.element > right.element;
            });
            // Names are kept with their bands so that shifts pointing at a deleted element can be
            // cleared once all erasing is done.
            std::vector<std::pair<Band*, std::string>> names;
            for (ElementPlace place : doomed) {
                Band& band = *bands_[static_cast<std::size_t>(place.band)].band;
                names.emplace_back(&band, band.elements[static_cast<std::size_t>(place.element)].name);
                band.elements.erase(band.elements.begin() + place.element);
            }
            // Elements that moved with a deleted one stay where they are.
            for (auto& [band, name] : names) {
                for (Element& sibling : band->elements) {
                    if (SameText(sibling.shiftRelativeTo, name)) {
                        sibling.shiftRelativeTo.clear();
                    }
                }
            }
            // The band that held the primary element stays selected with no element in it.
            SetSelection({}, primaryBand);
        },
        true);
}

void DesignerDocument::CopySelected() {
    if (selection_.empty()) {
        return;
    }
    std::vector<Element> copied;
    // Copies are kept in selection order, so the primary element is pasted last and becomes the
    // primary of the pasted selection.
    for (ElementPlace place : selection_) {
        copied.push_back(ElementAt(place));
    }
    Clipboard() = std::move(copied);
}

bool DesignerDocument::CanPaste() const { return !Clipboard().empty(); }

void DesignerDocument::Paste() {
    if (Clipboard().empty()) {
        return;
    }
    // The target is the selected band, or the detail band when none is selected.
    int band = selectedBand_;
    if (band < 0) {
        auto detail = std::find_if(bands_.begin(), bands_.end(), [this](const DesignerBand& entry) {
            return entry.band == &template_.detail;
        });
        band = static_cast<int>(detail - bands_.begin());
    }
    Band& target = *bands_[static_cast<std::size_t>(band)].band;
    Change(
        QStringLiteral("Colar"), QString(),
        [this, &target, band] {
            std::map<std::string, std::string> renamed;
            std::vector<ElementPlace> pasted;
            std::vector<std::string> given;
            for (const Element& copied : Clipboard()) {
                // Held in a template of its own, so that the template's walk renames the element
                // and every element inside it (a subreport's) to names nothing else has.
                ReportTemplate holder;
                holder.detail.elements.push_back(copied);
                Element& element = holder.detail.elements.front();
                // A copy over its original moves a little, so that both can be seen.
                bool covers = std::any_of(
                    target.elements.begin(), target.elements.end(),
                    [&element](const Element& other) { return other.box == element.box; });
                if (covers) {
                    element.box.left += 2;
                    element.box.top += 2;
                }
                std::string original = element.name;
                // given collects every name handed out during this paste, including nested ones,
                // so copies in one paste never share a name.
                holder.ForEachElement([this, &given](Element& each) {
                    each.name = UnusedName(each.name, given);
                    given.push_back(each.name);
                });
                // Only top-level names are recorded, so shift links are kept between pasted
                // elements of the same paste.
                renamed[original] = element.name;
                target.elements.push_back(std::move(element));
                pasted.push_back({band, static_cast<int>(target.elements.size()) - 1});
            }
            // Shifts follow pasted elements; shifts towards elements left behind go.
            for (ElementPlace place : pasted) {
                Element& element = target.elements[static_cast<std::size_t>(place.element)];
                // The lookup is an exact match on the original name; a shift towards anything not
                // pasted in the same paste is cleared, even when that element is in the target
                // band.
                auto found = renamed.find(element.shiftRelativeTo);
                element.shiftRelativeTo = found != renamed.end() ? found->second : std::string();
            }
            SetSelection(std::move(pasted), band);
        },
        true);
}

void DesignerDocument::ReshapeSelected(
    const std::function<void(BoxMm& box, const BoxMm& reference)>& reshape) {
    const Element* primary = Selected();
    if (primary == nullptr) {
        return;
    }
    // The reference is the primary's box before any change, so every box, the primary's included,
    // is reshaped against the same values; aligning leaves the primary where it is.
    BoxMm reference = primary->box;
    std::vector<std::pair<ElementPlace, BoxMm>> boxes;
    for (ElementPlace place : selection_) {
        BoxMm box = ElementAt(place).box;
        reshape(box, reference);
        boxes.emplace_back(place, box);
    }
    SetBoxes(boxes);
}

void DesignerDocument::AlignSelected(AlignEdge edge) {
    ReshapeSelected([edge](BoxMm& box, const BoxMm& reference) {
        switch (edge) {
            case AlignEdge::Left:
                box.left = reference.left;
                break;
            case AlignEdge::Right:
                // The right edges meet: a reference at left 10 and width 50 ends at 60, so a box
                // 20 wide gets left 40.
                box.left = reference.left + reference.width - box.width;
                break;
            case AlignEdge::Top:
                box.top = reference.top;
                break;
            case AlignEdge::Bottom:
                box.top = reference.top + reference.height - box.height;
                break;
        }
    });
}

void DesignerDocument::MatchSelectedSize(SizeMatch match) {
    ReshapeSelected([match](BoxMm& box, const BoxMm& reference) {
        // Any match other than Width sets the height.
        if (match == SizeMatch::Width) {
            box.width = reference.width;
        } else {
            box.height = reference.height;
        }
    });
}

std::vector<std::string> DesignerDocument::PipelineNames() const {
    // Order is the live main pipeline, the template's, each band's, then each element's, with
    // repeats dropped.
    std::vector<std::string> names;
    if (pipelines_ != nullptr) {
        AddName(names, pipelines_->MainPipeline());
    }
    AddName(names, template_.mainPipeline);
    for (const DesignerBand& band : bands_) {
        AddName(names, band.pipeline);
    }
    template_.ForEachElement(
        [&names](const Element& element) { AddName(names, element.pipeline); });
    return names;
}

std::vector<std::string> DesignerDocument::FieldNames(const std::string& pipeline) const {
    std::vector<std::string> names;
    // Empty when there are no pipelines or none by that name.
    Dataset* view = pipelines_ != nullptr ? pipelines_->Find(pipeline) : nullptr;
    if (view != nullptr) {
        for (int index = 0; index < view->FieldCount(); ++index) {
            names.push_back(view->Fields(index).Name());
        }
    }
    return names;
}

void DesignerDocument::WriteTo(const std::string& path) {
    // Validation throws before the backup or the file is touched, so a template that fails
    // validation leaves both as they were.
    template_.Validate();
    // The file about to be replaced stays as ".bak". It is found as the write finds it, so what
    // the write refuses (another user's link or file in a shared folder, a FIFO) is not read.
    try {
        const WritePath target = WritePath::Resolve(path);
        if (target.Existing()) {
            WriteFileAtomically(path + ".bak", ReadFileBytes(target, kMaxDocumentFileBytes));
        }
    } catch (const Exception& error) {
        // A failure to back up stops the save before the template is written, with the path in the
        // message.
        throw ReportError("Não foi possível gravar o modelo de relatório " + path + ": " +
                          error.Message());
    }
    TemplateWriter::WriteFile(template_, path);
}

void DesignerDocument::Save() {
    if (path_.empty()) {
        throw ReportError("O modelo ainda não tem arquivo; salve-o com um nome.");
    }
    // The stack is marked clean only after the write succeeds, so a failed save leaves the
    // document modified.
    WriteTo(path_);
    undoStack_.setClean();
}

void DesignerDocument::SaveAs(const std::string& path) {
    WriteTo(path);
    // The new path is kept only once the write has succeeded.
    path_ = path;
    undoStack_.setClean();
    // The title names the file even when nothing was modified.
    emit ModifiedChanged(false);
}

std::shared_ptr<const Document> DesignerDocument::RenderPreview() const {
    std::shared_ptr<const CompiledTemplate> compiled =
        CompiledTemplate::Create(std::make_shared<const ReportTemplate>(template_), *measurer_);
    PipelineSet none;
    // Without pipelines, an empty set is passed, so the layout runs with no data.
    return LayoutEngine::Render(*compiled, pipelines_ != nullptr ? *pipelines_ : none, {},
                                measurer_)
        .document;
}

}  // namespace trevolan::report::gui
