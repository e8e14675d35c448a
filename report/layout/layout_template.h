#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/document/document.h"
#include "report/layout/edit_mask.h"
#include "report/template/template_model.h"
#include "report/text/text_measurer.h"

// A template made ready for layout once, when it is loaded: lengths in points, display formats
// and composite texts parsed, embedded pictures decoded, fixed labels shaped, and every field
// reference numbered so that a render looks each one up once.
namespace trevolan::report {

struct CompiledSubreport;

// A literal, or a field given by its slot (CompiledTemplate::Fields).
struct CompiledTextPart {
    int fieldSlot = -1;
    std::string literal;
};

struct CompiledElement {
    const Element* source = nullptr;
    ElementKind kind = ElementKind::Label;
    // Points from the top-left corner of the band (of the subreport's column for its bands).
    PageBox box;
    TextStyle style;
    Colour colour = Black;
    std::optional<Colour> background;
    TextRotation rotation = TextRotation::None;
    ClipMode clip = ClipMode::ToBox;

    // Label text, system-variable format, literal bar-code data.
    std::string text;
    // A data text's composite; empty when it shows one field.
    std::vector<CompiledTextPart> parts;
    // The field of a data text, memo or bar code (-1: none).
    int fieldSlot = -1;
    std::vector<EditMask> masks;
    // A system variable that shows page numbers, written once every page is known.
    bool showsPageNumbers = false;
    // A memo that grows with its text (only in a stretching band).
    bool grows = false;
    // A data text or memo whose font shrinks for a value wider than its box.
    bool shrinks = false;
    // A line or rectangle that reaches the bottom of its band, less this gap.
    bool followsBand = false;
    double bottomGap = 0;
    // Index in the band of the element this one shifts relative to (-1: none).
    int anchor = -1;

    std::shared_ptr<const DecodedImage> picture;
    ImageScaling scaling = ImageScaling::Stretch;
    ImagePlacement placement = ImagePlacement::TopLeft;

    double moduleWidthPoints = 0;
    int quietZoneModules = 10;
    HorizontalAlignment barAlignment = HorizontalAlignment::Centre;

    LineOrientation orientation = LineOrientation::Horizontal;
    double penWidthPoints = 0;
    LineStyle lineStyle = LineStyle::Solid;
    double cornerRadiusPoints = 0;
    std::optional<Colour> fill;

    std::shared_ptr<const CompiledSubreport> subreport;
};

struct CompiledBand {
    double height = 0;
    bool stretch = false;
    std::vector<CompiledElement> elements;
    // Some element moves or grows, so positions are worked out record by record.
    bool hasShifts = false;
    // The band prints only where this composes to a text that is not blank (empty: always).
    std::vector<CompiledTextPart> printWhen;
};

struct CompiledGroup {
    const Group* source = nullptr;
    // -1 for a group per record.
    int fieldSlot = -1;
    std::vector<CompiledTextPart> outlineTitle;
    std::optional<CompiledBand> header;
    std::optional<CompiledBand> footer;
};

struct CompiledSubreport {
    const Subreport* source = nullptr;
    int pipelineSlot = 0;
    int columns = 1;
    double columnWidth = 0;
    double columnGap = 0;
    std::optional<CompiledBand> columnHeader;
    std::vector<CompiledGroup> groups;
    CompiledBand detail;
    std::optional<CompiledBand> summary;
};

// A field that some element or group reads: the pipeline slot, the field name and who reads it.
struct FieldReference {
    int pipelineSlot = 0;
    std::string field;
    std::string reader;
};

class CompiledTemplate {
public:
    // Slot 0 is the main pipeline, whatever name it is bound under at render time.
    static constexpr int MainPipelineSlot = 0;

    // Raises ReportError when an embedded picture cannot be read. Fixed labels are shaped with
    // measurer, so drawing them later finds them ready.
    static std::shared_ptr<const CompiledTemplate> Create(
        std::shared_ptr<const ReportTemplate> source, const TextMeasurer& measurer);

    const ReportTemplate& Source() const { return *source_; }
    const ReportSettings& Settings() const { return source_->settings; }
    PageSize Size() const { return size_; }
    // The printable area inside the margins.
    PageBox PrintableArea() const { return printable_; }

    const std::optional<CompiledBand>& PageBackground() const { return pageBackground_; }
    const std::optional<CompiledBand>& PageHeader() const { return pageHeader_; }
    const std::optional<CompiledBand>& PageFooter() const { return pageFooter_; }
    const std::vector<CompiledGroup>& Groups() const { return groups_; }
    const CompiledBand& Detail() const { return detail_; }
    const std::optional<CompiledBand>& Summary() const { return summary_; }

    // Pipeline names by slot; slot 0 holds the template's main pipeline name (possibly empty).
    const std::vector<std::string>& Pipelines() const { return pipelines_; }
    // For each slot, the first element that reads it ("" for the main pipeline).
    const std::vector<std::string>& PipelineReaders() const { return pipelineReaders_; }
    const std::vector<FieldReference>& Fields() const { return fields_; }
    // Where each field was last found in its view, so that the next render over views of the
    // same shape finds it without comparing names letter by letter (-1: not yet known).
    std::atomic<int>& FieldHint(std::size_t slot) const { return fieldHints_[slot]; }
    // The most display items a page of an earlier render held, so that the first page of the
    // next render reserves its list once instead of growing it item by item.
    std::atomic<std::size_t>& PageItemsHint() const { return pageItemsHint_; }

private:
    friend class TemplateCompiler;
    CompiledTemplate() = default;

    std::shared_ptr<const ReportTemplate> source_;
    PageSize size_;
    PageBox printable_;
    std::optional<CompiledBand> pageBackground_;
    std::optional<CompiledBand> pageHeader_;
    std::optional<CompiledBand> pageFooter_;
    std::vector<CompiledGroup> groups_;
    CompiledBand detail_;
    std::optional<CompiledBand> summary_;
    std::vector<std::string> pipelines_;
    std::vector<std::string> pipelineReaders_;
    std::vector<FieldReference> fields_;
    std::unique_ptr<std::atomic<int>[]> fieldHints_;
    mutable std::atomic<std::size_t> pageItemsHint_{0};
};

}  // namespace trevolan::report
