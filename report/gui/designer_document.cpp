#include "report/gui/designer_document.h"

#include <algorithm>
#include <set>

#include "platform/text.h"
#include "report/layout/layout_engine.h"
#include "report/layout/layout_template.h"
#include "report/text/report_error.h"
#include "report/template/template_writer.h"

namespace trevolan::report::gui {

namespace {

struct NewElementShape {
    const char* namePrefix;
    BoxMm box;
    const char* text;
};

// What a new element of each kind starts as; names follow the report pack's habit.
NewElementShape ShapeOf(ElementKind kind) {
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
    throw ReportError("Subreports cannot be added in the designer.");
}

double SubreportColumnWidthMm(const Element& element) {
    const Subreport& subreport = *element.subreport;
    if (subreport.columnWidthMm > 0) {
        return subreport.columnWidthMm;
    }
    int columns = std::max(subreport.columns, 1);
    return std::max(0.0, (element.box.width - subreport.columnGapMm * (columns - 1)) / columns);
}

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

}  // namespace

DesignerDocument::DesignerDocument(ReportTemplate reportTemplate, std::string path,
                                   const PipelineSet* pipelines,
                                   std::shared_ptr<const TextMeasurer> measurer, QObject* parent)
    : QObject(parent),
      template_(std::move(reportTemplate)),
      path_(std::move(path)),
      pipelines_(pipelines),
      measurer_(std::move(measurer)) {
    RebuildBands();
}

void DesignerDocument::AddBand(Band& band, QString title, int depth, double widthMm,
                               const std::string& pipeline) {
    bands_.push_back({&band, std::move(title), depth, widthMm, pipeline, 0});
    AddSubreportBands(band, depth + 1);
}

void DesignerDocument::AddSubreportBands(Band& band, int depth) {
    for (const Element& element : band.elements) {
        if (!element.subreport) {
            continue;
        }
        Subreport& subreport = *element.subreport;
        QString prefix = QString::fromStdString(element.name) + QStringLiteral(": ");
        double width = SubreportColumnWidthMm(element);
        const std::string& pipeline = subreport.pipeline;
        if (subreport.columnHeader) {
            AddBand(*subreport.columnHeader, prefix + QStringLiteral("cabeçalho de coluna"), depth,
                    width, pipeline);
        }
        for (Group& group : subreport.groups) {
            if (group.header) {
                AddBand(*group.header,
                        prefix + QStringLiteral("cabeçalho do grupo ") +
                            QString::fromStdString(group.name),
                        depth, width, pipeline);
            }
        }
        AddBand(subreport.detail, prefix + QStringLiteral("detalhe"), depth, width, pipeline);
        for (auto group = subreport.groups.rbegin(); group != subreport.groups.rend(); ++group) {
            if (group->footer) {
                AddBand(*group->footer,
                        prefix + QStringLiteral("rodapé do grupo ") +
                            QString::fromStdString(group->name),
                        depth, width, pipeline);
            }
        }
        if (subreport.summary) {
            AddBand(*subreport.summary, prefix + QStringLiteral("sumário"), depth, width, pipeline);
        }
    }
}

// Printing order of the report pack's designer: header, group headers from the outermost,
// detail, group footers from the innermost, summary, footer; the background comes first.
void DesignerDocument::RebuildBands() {
    bands_.clear();
    const ReportSettings& settings = template_.settings;
    double width = settings.PageWidthMm() - settings.margins.left - settings.margins.right;
    std::string pipeline = template_.mainPipeline;
    if (pipelines_ != nullptr && !pipelines_->MainPipeline().empty()) {
        pipeline = pipelines_->MainPipeline();
    }
    if (template_.pageBackground) {
        AddBand(*template_.pageBackground, QStringLiteral("Fundo da página"), 0, width, pipeline);
        bands_.front().shownHeightMm =
            settings.PageHeightMm() - settings.margins.top - settings.margins.bottom;
    }
    if (template_.pageHeader) {
        AddBand(*template_.pageHeader, QStringLiteral("Cabeçalho de página"), 0, width, pipeline);
    }
    for (Group& group : template_.groups) {
        if (group.header) {
            AddBand(*group.header,
                    QStringLiteral("Cabeçalho do grupo ") + QString::fromStdString(group.name), 0,
                    width, pipeline);
        }
    }
    AddBand(template_.detail, QStringLiteral("Detalhe"), 0, width, pipeline);
    for (auto group = template_.groups.rbegin(); group != template_.groups.rend(); ++group) {
        if (group->footer) {
            AddBand(*group->footer,
                    QStringLiteral("Rodapé do grupo ") + QString::fromStdString(group->name), 0,
                    width, pipeline);
        }
    }
    if (template_.summary) {
        AddBand(*template_.summary, QStringLiteral("Sumário"), 0, width, pipeline);
    }
    if (template_.pageFooter) {
        AddBand(*template_.pageFooter, QStringLiteral("Rodapé de página"), 0, width, pipeline);
    }
}

Element* DesignerDocument::Selected() {
    if (selectedBand_ < 0 || selectedElement_ < 0) {
        return nullptr;
    }
    return &bands_[static_cast<std::size_t>(selectedBand_)]
                .band->elements[static_cast<std::size_t>(selectedElement_)];
}

const Element* DesignerDocument::Selected() const {
    return const_cast<DesignerDocument*>(this)->Selected();
}

void DesignerDocument::Select(int band, int element) {
    if (band < 0 || band >= static_cast<int>(bands_.size())) {
        band = -1;
        element = -1;
    } else if (element >=
               static_cast<int>(bands_[static_cast<std::size_t>(band)].band->elements.size())) {
        element = -1;
    }
    if (band == selectedBand_ && element == selectedElement_) {
        return;
    }
    selectedBand_ = band;
    selectedElement_ = std::max(element, -1);
    emit SelectionChanged();
}

void DesignerDocument::MoveSelected(double rightMm, double downMm) {
    if (const Element* element = Selected()) {
        BoxMm box = element->box;
        box.left += rightMm;
        box.top += downMm;
        SetSelectedBox(box);
    }
}

void DesignerDocument::ResizeSelected(double widerMm, double tallerMm) {
    if (const Element* element = Selected()) {
        BoxMm box = element->box;
        box.width += widerMm;
        box.height += tallerMm;
        SetSelectedBox(box);
    }
}

void DesignerDocument::SetSelectedBox(BoxMm box) {
    Element* element = Selected();
    if (element == nullptr) {
        return;
    }
    box.left = std::max(box.left, 0.0);
    box.top = std::max(box.top, 0.0);
    box.width = std::max(box.width, 0.0);
    box.height = std::max(box.height, 0.0);
    if (box == element->box) {
        return;
    }
    element->box = box;
    MarkModified();
    emit Changed();
}

void DesignerDocument::SelectedEdited() {
    MarkModified();
    emit Changed();
}

void DesignerDocument::RenameSelected(const std::string& name) {
    Element* element = Selected();
    if (element == nullptr || element->name == name) {
        return;
    }
    std::string trimmed = Trim(name);
    if (trimmed.empty()) {
        throw ReportError("An element needs a name.");
    }
    const Element* other = template_.FindElement(trimmed);
    if (other != nullptr && other != element) {
        throw ReportError("Another element is already named \"" + trimmed + "\".");
    }
    // Shifts in the same band follow the element under its new name.
    for (Element& sibling : bands_[static_cast<std::size_t>(selectedBand_)].band->elements) {
        if (SameText(sibling.shiftRelativeTo, element->name)) {
            sibling.shiftRelativeTo = trimmed;
        }
    }
    element->name = trimmed;
    MarkModified();
    emit StructureChanged();
    emit Changed();
}

std::string DesignerDocument::NewElementName(ElementKind kind) const {
    std::string prefix = ShapeOf(kind).namePrefix;
    for (int number = 1;; ++number) {
        std::string name = prefix + std::to_string(number);
        if (template_.FindElement(name) == nullptr) {
            return name;
        }
    }
}

void DesignerDocument::AddElement(ElementKind kind) {
    NewElementShape shape = ShapeOf(kind);
    int bandIndex = selectedBand_;
    if (bandIndex < 0) {
        auto detail = std::find_if(bands_.begin(), bands_.end(), [this](const DesignerBand& band) {
            return band.band == &template_.detail;
        });
        bandIndex = static_cast<int>(detail - bands_.begin());
    }
    Element element(kind, NewElementName(kind), shape.box);
    element.text = shape.text;
    Band& band = *bands_[static_cast<std::size_t>(bandIndex)].band;
    band.elements.push_back(std::move(element));
    MarkModified();
    selectedBand_ = bandIndex;
    selectedElement_ = static_cast<int>(band.elements.size()) - 1;
    emit StructureChanged();
    emit Changed();
    emit SelectionChanged();
}

void DesignerDocument::DeleteSelected() {
    Element* element = Selected();
    if (element == nullptr) {
        return;
    }
    Band& band = *bands_[static_cast<std::size_t>(selectedBand_)].band;
    std::string name = element->name;
    bool holdsBands = element->subreport != nullptr;
    band.elements.erase(band.elements.begin() + selectedElement_);
    // Elements that moved with the deleted one stay where they are.
    for (Element& sibling : band.elements) {
        if (SameText(sibling.shiftRelativeTo, name)) {
            sibling.shiftRelativeTo.clear();
        }
    }
    int bandIndex = selectedBand_;
    if (holdsBands) {
        Band* kept = &band;
        RebuildBands();
        auto found = std::find_if(bands_.begin(), bands_.end(),
                                  [kept](const DesignerBand& entry) { return entry.band == kept; });
        bandIndex = static_cast<int>(found - bands_.begin());
    }
    selectedBand_ = bandIndex;
    selectedElement_ = -1;
    MarkModified();
    emit StructureChanged();
    emit Changed();
    emit SelectionChanged();
}

std::vector<std::string> DesignerDocument::PipelineNames() const {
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
    Dataset* view = pipelines_ != nullptr ? pipelines_->Find(pipeline) : nullptr;
    if (view != nullptr) {
        for (int index = 0; index < view->FieldCount(); ++index) {
            names.push_back(view->Fields(index).Name());
        }
    }
    return names;
}

void DesignerDocument::Save() {
    if (path_.empty()) {
        throw ReportError("The template has no file yet; save it under a name.");
    }
    template_.Validate();
    TemplateWriter::WriteFile(template_, path_);
    modified_ = false;
    emit ModifiedChanged(false);
}

void DesignerDocument::SaveAs(const std::string& path) {
    template_.Validate();
    TemplateWriter::WriteFile(template_, path);
    path_ = path;
    modified_ = false;
    emit ModifiedChanged(false);
}

std::shared_ptr<const Document> DesignerDocument::RenderPreview() const {
    std::shared_ptr<const CompiledTemplate> compiled =
        CompiledTemplate::Create(std::make_shared<const ReportTemplate>(template_), *measurer_);
    PipelineSet none;
    return LayoutEngine::Render(*compiled, pipelines_ != nullptr ? *pipelines_ : none, {},
                                measurer_)
        .document;
}

void DesignerDocument::MarkModified() {
    if (!modified_) {
        modified_ = true;
        emit ModifiedChanged(true);
    }
}

}  // namespace trevolan::report::gui
