/*
 * Turns a loaded report template into its compiled form in one pass. TemplateCompiler walks the
 * page bands, groups, detail, summary and any subreports, converting millimetres to points and
 * building each band's elements. As it goes, it numbers pipelines and fields into slots held in
 * its own vectors and map, which every band it compiles shares, and moves them into the result
 * only after all bands are done. Fixed labels and plain system-variable texts are shaped with the
 * measurer along the way. A picture that fails to decode stops compilation with a ReportError
 * naming its element.
 */
#include "report/layout/layout_template.h"

#include <unordered_map>

#include "platform/text.h"
#include "report/document/image_loader.h"
#include "report/layout/layout_page_numbers.h"
#include "report/layout/layout_text_pattern.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

double Points(double millimetres) { return millimetres * PointsPerMillimetre; }

}  // namespace

class TemplateCompiler {
public:
    TemplateCompiler(std::shared_ptr<const ReportTemplate> source, const TextMeasurer& measurer)
        : source_(std::move(source)), measurer_(measurer) {}

    std::shared_ptr<const CompiledTemplate> Compile() {
        // The constructor is private and open only to this friend class, so std::make_shared
        // cannot reach it and the object is built with new.
        auto compiled = std::shared_ptr<CompiledTemplate>(new CompiledTemplate);
        const ReportTemplate& source = *source_;
        const ReportSettings& settings = source.settings;
        compiled->source_ = source_;
        compiled->size_ = {Points(settings.PageWidthMm()), Points(settings.PageHeightMm())};
        // The printable box starts at the left and top margins and spans the page less both
        // opposite margins, all converted from millimetres.
        compiled->printable_ = {
            Points(settings.margins.left), Points(settings.margins.top),
            Points(settings.PageWidthMm() - settings.margins.left - settings.margins.right),
            Points(settings.PageHeightMm() - settings.margins.top - settings.margins.bottom)};
        // Slot 0 is reserved for the main pipeline before any band compiles, so SlotFor and
        // PipelineSlot hand out slots from 1 upward.
        pipelines_.push_back(source.mainPipeline);
        pipelineReaders_.push_back("");
        compiled->pageBackground_ = CompileOptional(source.pageBackground, MainSlot);
        compiled->pageHeader_ = CompileOptional(source.pageHeader, MainSlot);
        compiled->pageFooter_ = CompileOptional(source.pageFooter, MainSlot);
        compiled->groups_ = CompileGroups(source.groups, MainSlot);
        compiled->detail_ = CompileBand(source.detail, MainSlot);
        compiled->summary_ = CompileOptional(source.summary, MainSlot);
        // These moves must come after every Compile call, since each call can still add pipelines
        // and fields.
        compiled->pipelines_ = std::move(pipelines_);
        compiled->pipelineReaders_ = std::move(pipelineReaders_);
        compiled->fields_ = std::move(fields_);
        // One hint per field slot, each set to -1 so the first render searches its view by name.
        compiled->fieldHints_ = std::make_unique<std::atomic<int>[]>(compiled->fields_.size());
        for (std::size_t slot = 0; slot < compiled->fields_.size(); ++slot) {
            compiled->fieldHints_[slot] = -1;
        }
        return compiled;
    }

private:
    static constexpr int MainSlot = CompiledTemplate::MainPipelineSlot;

    int PipelineSlot(const std::string& name, const std::string& reader) {
        // The search starts at 1, so a subreport naming the main pipeline still gets a slot of its
        // own; only the first reader of a slot is recorded.
        for (std::size_t slot = 1; slot < pipelines_.size(); ++slot) {
            if (SameText(pipelines_[slot], name)) {
                return static_cast<int>(slot);
            }
        }
        pipelines_.push_back(name);
        pipelineReaders_.push_back(reader);
        return static_cast<int>(pipelines_.size() - 1);
    }

    int FieldSlot(int pipelineSlot, const std::string& field, const std::string& reader) {
        // The key joins the pipeline slot and the lower-cased name, so "Total" and "TOTAL" in slot
        // 2 share the slot keyed "2:total", while the same name in another pipeline gets a
        // separate slot.
        std::string key = std::to_string(pipelineSlot) + ":" + LowerCase(field);
        auto [where, added] = fieldSlots_.emplace(key, static_cast<int>(fields_.size()));
        if (added) {
            fields_.push_back({pipelineSlot, field, reader});
        }
        return where->second;
    }

    int SlotFor(const std::string& pipeline, int defaultSlot, const std::string& reader) {
        // An element with no pipeline of its own reads from the pipeline of the band that holds
        // it.
        return pipeline.empty() ? defaultSlot : PipelineSlot(pipeline, reader);
    }

    std::vector<CompiledTextPart> CompileComposite(const std::string& pattern, int pipelineSlot,
                                                   const std::string& reader) {
        std::vector<CompiledTextPart> parts;
        for (TextPatternPart& part : TextPattern::Parse(pattern)) {
            if (part.isField) {
                // A field part carries its slot and no text; a literal part carries slot -1.
                parts.push_back({FieldSlot(pipelineSlot, part.text, reader), ""});
            } else {
                parts.push_back({-1, std::move(part.text)});
            }
        }
        return parts;
    }

    std::optional<CompiledBand> CompileOptional(const std::optional<Band>& band, int pipelineSlot) {
        if (!band) {
            return std::nullopt;
        }
        return CompileBand(*band, pipelineSlot);
    }

    std::vector<CompiledGroup> CompileGroups(const std::vector<Group>& groups, int pipelineSlot) {
        std::vector<CompiledGroup> compiled;
        for (const Group& group : groups) {
            CompiledGroup target;
            target.source = &group;
            // An unnamed group is reported as the reader "group" for its field and outline-title
            // fields.
            std::string reader = group.name.empty() ? "group" : group.name;
            if (group.breakOn == GroupBreak::OnField) {
                // Only a group that breaks on a field reads one; any other group keeps fieldSlot
                // -1.
                target.fieldSlot = FieldSlot(pipelineSlot, group.field, reader);
            }
            target.outlineTitle = CompileComposite(group.outlineTitle, pipelineSlot, reader);
            target.header = CompileOptional(group.header, pipelineSlot);
            target.footer = CompileOptional(group.footer, pipelineSlot);
            compiled.push_back(std::move(target));
        }
        return compiled;
    }

    CompiledBand CompileBand(const Band& band, int pipelineSlot) {
        CompiledBand compiled;
        compiled.height = Points(band.heightMm);
        compiled.stretch = band.stretch;
        compiled.printWhen = CompileComposite(band.printWhen, pipelineSlot, "band");
        compiled.elements.reserve(band.elements.size());
        for (const Element& element : band.elements) {
            compiled.elements.push_back(CompileElement(element, band, pipelineSlot));
        }
        // Names compare without regard to case; the last element of a name is the anchor.
        std::unordered_map<std::string, int> indexByName;
        for (std::size_t index = 0; index < band.elements.size(); ++index) {
            const Element& element = band.elements[index];
            if (element.shiftRelativeTo.empty()) {
                continue;
            }
            // The name map is built only when some element shifts, and at most once per band; a
            // later element with the same name overwrites an earlier one, so the last one wins.
            if (indexByName.empty()) {
                for (std::size_t other = 0; other < band.elements.size(); ++other) {
                    indexByName[UpperCase(band.elements[other].name)] = static_cast<int>(other);
                }
            }
            auto anchor = indexByName.find(UpperCase(element.shiftRelativeTo));
            // An anchor name that matches no element leaves anchor at -1, so the element never
            // shifts.
            if (anchor != indexByName.end()) {
                compiled.elements[index].anchor = anchor->second;
            }
        }
        for (const CompiledElement& element : compiled.elements) {
            // A band with no anchors, growing memos or subreports keeps its design positions, so
            // the layout can skip working them out record by record.
            if (element.anchor >= 0 || element.grows || element.subreport) {
                compiled.hasShifts = true;
            }
        }
        return compiled;
    }

    CompiledElement CompileElement(const Element& element, const Band& band, int pipelineSlot) {
        CompiledElement compiled;
        compiled.source = &element;
        compiled.kind = element.kind;
        compiled.box = {Points(element.box.left), Points(element.box.top),
                        Points(element.box.width), Points(element.box.height)};
        compiled.style = element.format.style;
        compiled.colour = element.format.colour;
        compiled.background = element.format.background;
        compiled.rotation = element.format.rotation;
        compiled.clip = element.format.clip;
        compiled.shrinks = element.format.shrinkToFit;
        // An element's own pipeline overrides the band's, and the element's name is recorded as
        // the reader of any field or pipeline it adds.
        int dataSlot = SlotFor(element.pipeline, pipelineSlot, element.name);
        auto compileField = [&] {
            if (!element.field.empty()) {
                compiled.fieldSlot = FieldSlot(dataSlot, element.field, element.name);
            }
        };
        switch (element.kind) {
            case ElementKind::Label:
                compiled.text = element.text;
                ShapeFixedText(compiled);
                break;
            case ElementKind::DataText:
                compileField();
                // A data text with a field shows that field; only one without a field compiles its
                // text as a composite pattern.
                if (element.field.empty()) {
                    compiled.parts = CompileComposite(element.text, dataSlot, element.name);
                }
                for (const std::string& mask : element.masks) {
                    compiled.masks.emplace_back(mask);
                }
                break;
            case ElementKind::Memo:
                compileField();
                // A memo grows only when both the element and its band stretch and the text is not
                // rotated.
                compiled.grows = element.stretch && band.stretch &&
                                 element.format.rotation == TextRotation::None;
                break;
            case ElementKind::SystemVariable:
                compiled.text = element.text;
                compiled.showsPageNumbers = PageNumbering::ShowsNumbers(element.text);
                if (!compiled.showsPageNumbers) {
                    // With no number tokens, formatting only turns escaped braces into single
                    // ones, for example "{{x}}" becomes "{x}", and the result is shaped like a
                    // label.
                    compiled.text = PageNumbering::Format(element.text, {});
                    ShapeFixedText(compiled);
                }
                break;
            case ElementKind::Image:
                compiled.scaling = element.picture.scaling;
                compiled.placement = element.picture.placement;
                if (!element.picture.bytes.empty()) {
                    try {
                        compiled.picture = ImageLoader::FromBytes(element.picture.bytes);
                    } catch (const ReportError& error) {
                        // The decode error is rethrown with the element's name added so the
                        // message points at the element.
                        throw ReportError("A imagem do elemento \"" + element.name +
                                          "\" é inválida: " + error.Message());
                    }
                }
                break;
            case ElementKind::BarCode:
                compileField();
                compiled.text = element.text;
                compiled.moduleWidthPoints = Points(element.barCode.moduleWidthMm);
                compiled.quietZoneModules = element.barCode.quietZoneModules;
                compiled.barAlignment = element.barCode.alignment;
                break;
            case ElementKind::Line:
            case ElementKind::Rectangle:
                compiled.orientation = element.shape.orientation;
                compiled.penWidthPoints = Points(element.shape.penWidthMm);
                compiled.lineStyle = element.shape.lineStyle;
                compiled.cornerRadiusPoints = Points(element.shape.cornerRadiusMm);
                compiled.fill = element.shape.fill;
                compiled.followsBand = element.stretch;
                // The gap is the band height less the element's top and height, clamped at zero: a
                // 30 mm band holding an element at 5 mm that is 20 mm tall leaves a 5 mm gap,
                // converted to points.
                compiled.bottomGap =
                    std::max(0.0, Points(band.heightMm - element.box.top - element.box.height));
                break;
            case ElementKind::Subreport:
                compiled.subreport = CompileSubreport(element, compiled.box.width);
                break;
        }
        return compiled;
    }

    std::shared_ptr<const CompiledSubreport> CompileSubreport(const Element& element,
                                                              double elementWidth) {
        const Subreport& source = *element.subreport;
        auto compiled = std::make_shared<CompiledSubreport>();
        compiled->source = &source;
        compiled->pipelineSlot = PipelineSlot(source.pipeline, element.name);
        compiled->columns = std::max(source.columns, 1);
        compiled->columnGap = Points(source.columnGapMm);
        // With no column width set, the columns share the element width less the gaps: 300 points,
        // 3 columns and a 10 point gap give (300 - 20) / 3, about 93.3 points each.
        compiled->columnWidth =
            source.columnWidthMm > 0
                ? Points(source.columnWidthMm)
                : (elementWidth - compiled->columnGap * (compiled->columns - 1)) /
                      compiled->columns;
        // The subreport's bands compile against its own pipeline slot, so their unqualified fields
        // read the subreport's data.
        int slot = compiled->pipelineSlot;
        compiled->columnHeader = CompileOptional(source.columnHeader, slot);
        compiled->groups = CompileGroups(source.groups, slot);
        compiled->detail = CompileBand(source.detail, slot);
        compiled->summary = CompileOptional(source.summary, slot);
        return compiled;
    }

    // Fixed texts are shaped now with the line length the players will use, so drawing a page
    // finds them in the measurer's cache.
    void ShapeFixedText(const CompiledElement& element) {
        if (element.text.empty()) {
            return;
        }
        TextRun run;
        // The run exists only to derive the line length from the box, style and rotation; the
        // shaped result itself is discarded.
        run.box = element.box;
        run.style = element.style;
        run.rotation = element.rotation;
        measurer_.Shape(element.text, element.style, run.LineLengthPoints());
    }

    std::shared_ptr<const ReportTemplate> source_;
    const TextMeasurer& measurer_;
    std::vector<std::string> pipelines_;
    std::vector<std::string> pipelineReaders_;
    std::vector<FieldReference> fields_;
    std::unordered_map<std::string, int> fieldSlots_;
};

std::shared_ptr<const CompiledTemplate> CompiledTemplate::Create(
    std::shared_ptr<const ReportTemplate> source, const TextMeasurer& measurer) {
    // A fresh compiler per call starts with empty slot tables, so each compiled template numbers
    // its own pipelines and fields.
    return TemplateCompiler(std::move(source), measurer).Compile();
}

}  // namespace trevolan::report
