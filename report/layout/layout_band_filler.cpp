/*
 * Turns compiled bands into BandBoxes for the records the bound datasets currently stand on. Fill
 * makes one fragment per element and fills in formatted text, shrunk font sizes, measured memo
 * lines, pictures or a subreport's Flow. When the band has shifts, it lets ShiftResolver move
 * fragments below grown ones and stretches the band by the growth. A subreport is built by walking
 * its own dataset through GroupWalker, with FlowCollector gathering the filled rows and the
 * headers each must repeat. The picture map and measurer are held by reference, so both must
 * outlive the filler.
 */
#include "report/layout/layout_band_filler.h"

#include <algorithm>

#include "platform/text.h"

#include "report/layout/layout_flow.h"
#include "report/layout/layout_group_walker.h"
#include "report/layout/layout_shift.h"
#include "report/layout/layout_shrink_to_fit.h"

namespace trevolan::report {

namespace {

// Collects a subreport's rows as its records run through its groups.
class FlowCollector : public GroupListener {
public:
    // openHeaders_ holds, per group, the row index of that group's header while the group is open
    // and reprints it, else NoRow.
    FlowCollector(const CompiledSubreport& subreport, const BandFiller& filler)
        : subreport_(subreport), filler_(filler), openHeaders_(subreport.groups.size(), NoRow) {}

    void GroupHeader(std::size_t group) override {
        const CompiledGroup& compiled = subreport_.groups[group];
        if (compiled.header) {
            // The header row is added before its own index is recorded, so it repeats the headers
            // of other groups still open but not itself. Headers, footers and the summary go in
            // even when their condition fails, as the empty boxes Fill returns; details that do
            // not print are left out.
            Add(filler_.Fill(*compiled.header), FlowRowKind::GroupHeader);
            if (compiled.source->reprintHeader) {
                openHeaders_[group] = rows_.size() - 1;
            }
        }
    }

    void Detail() override {
        if (filler_.Prints(subreport_.detail)) {
            Add(filler_.Fill(subreport_.detail), FlowRowKind::Detail);
        }
    }

    void GroupFooter(std::size_t group) override {
        const CompiledGroup& compiled = subreport_.groups[group];
        if (compiled.footer) {
            Add(filler_.Fill(*compiled.footer), FlowRowKind::GroupFooter);
        }
        // Cleared only after the footer row is added, so the footer still repeats its own group's
        // header.
        openHeaders_[group] = NoRow;
    }

    void Summary() {
        if (subreport_.summary) {
            Add(filler_.Fill(*subreport_.summary), FlowRowKind::Summary);
        }
    }

    std::vector<FlowRow> TakeRows() { return std::move(rows_); }

private:
    static constexpr std::size_t NoRow = static_cast<std::size_t>(-1);

    void Add(BandBox box, FlowRowKind kind) {
        FlowRow row{std::move(box), kind, {}};
        // Indices come in group order, not in the order the headers were added.
        for (std::size_t header : openHeaders_) {
            if (header != NoRow) {
                row.repeatHeaders.push_back(header);
            }
        }
        rows_.push_back(std::move(row));
    }

    const CompiledSubreport& subreport_;
    const BandFiller& filler_;
    std::vector<std::size_t> openHeaders_;
    std::vector<FlowRow> rows_;
};

}  // namespace

BandFiller::BandFiller(std::vector<Dataset*> pipelines, std::vector<PipelineField> fields,
                       const PictureOverrides& pictures, const TextMeasurer& measurer)
    : pipelines_(std::move(pipelines)),
      fields_(std::move(fields)),
      pictures_(pictures),
      measurer_(measurer) {}

// A negative or out-of-range slot gives an empty view.
std::string_view BandFiller::FieldValue(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= fields_.size()) {
        return {};
    }
    return fields_[static_cast<std::size_t>(slot)].Value();
}

Dataset* BandFiller::Pipeline(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= pipelines_.size()) {
        return nullptr;
    }
    return pipelines_[static_cast<std::size_t>(slot)];
}

std::string BandFiller::Compose(const std::vector<CompiledTextPart>& parts) const {
    std::string text;
    for (const CompiledTextPart& part : parts) {
        if (part.fieldSlot >= 0) {
            text += FieldValue(part.fieldSlot);
        } else {
            text += part.literal;
        }
    }
    return text;
}

std::string BandFiller::DataText(const CompiledElement& element) const {
    std::string value = element.fieldSlot >= 0 ? std::string(FieldValue(element.fieldSlot))
                                               : Compose(element.parts);
    if (element.masks.empty()) {
        return value;
    }
    if (element.masks.size() == 1) {
        return element.masks.front().Format(value);
    }
    return EditMask::FormatFirstFitting(element.masks, value);
}

std::shared_ptr<const Flow> BandFiller::BuildFlow(const CompiledSubreport& subreport) const {
    FlowCollector collector(subreport, *this);
    std::optional<BandBox> columnHeader;
    // An unbound pipeline gives a flow with no column header and no rows. First() runs before the
    // column header is filled, so that header reads the subreport's first record. An empty dataset
    // still gets its column header but no other rows.
    if (Dataset* view = Pipeline(subreport.pipelineSlot)) {
        view->First();
        if (subreport.columnHeader) {
            columnHeader = Fill(*subreport.columnHeader);
        }
        if (!view->IsEmpty()) {
            GroupWalker::Walk(*view, subreport.groups, *this, collector);
            collector.Summary();
        }
    }
    FlowSettings settings{subreport.columns, subreport.columnWidth, subreport.columnGap,
                          subreport.source->order, subreport.source->keepTogether};
    return std::make_shared<const Flow>(settings, std::move(columnHeader), collector.TakeRows());
}

double BandFiller::ShrunkSize(const CompiledElement& element, const std::string& text) const {
    if (text.empty()) {
        return 0;
    }
    // Text turned a quarter turn runs along the box's height, so that is the length one line must
    // fit.
    bool turned =
        element.rotation == TextRotation::Ccw90 || element.rotation == TextRotation::Ccw270;
    double lineLength = turned ? element.box.height : element.box.width;
    TextStyle style = element.style;
    // With wrapping off, the measured width is that of the whole text as one line.
    style.wrap = WordWrap::Off;
    // Each trial size is written into the local style copy before measuring; only the returned
    // size is kept.
    double size = ShrinkToFit::Size(style.font.sizePoints, lineLength, [&](double points) {
        style.font.sizePoints = points;
        return measurer_.Measure(text, style, lineLength).width;
    });
    // A size not below the element's own is reported as zero, meaning the element's size.
    return size < element.style.font.sizePoints ? size : 0;
}

bool BandFiller::Prints(const CompiledBand& band) const {
    if (band.printWhen.empty()) {
        return true;
    }
    // A condition counts as false when its composed text is empty after Trim.
    return !Trim(Compose(band.printWhen)).empty();
}

BandBox BandFiller::Fill(const CompiledBand& band) const {
    if (!Prints(band)) {
        return BandBox();
    }
    // Fragments keep the indices of band.elements, which anchors and the shift list below rely on.
    std::vector<Fragment> fragments(band.elements.size());
    for (std::size_t index = 0; index < band.elements.size(); ++index) {
        const CompiledElement& element = band.elements[index];
        Fragment& fragment = fragments[index];
        fragment.element = &element;
        fragment.top = element.box.y;
        fragment.height = element.box.height;
        fragment.anchor = element.anchor;
        switch (element.kind) {
            case ElementKind::DataText:
                fragment.text = DataText(element);
                if (element.shrinks) {
                    fragment.fontSizePoints = ShrunkSize(element, fragment.text);
                }
                break;
            case ElementKind::Memo:
                fragment.text = FieldValue(element.fieldSlot);
                if (element.shrinks) {
                    fragment.fontSizePoints = ShrunkSize(element, fragment.text);
                }
                // An empty memo keeps its own height rather than a blank line's.
                if (element.grows && !fragment.text.empty()) {
                    // Lines are measured against the box width at the shrunk size when there is
                    // one. The text then moves into the shared MemoLines and the fragment's own
                    // copy is cleared, with firstLine left at zero so every line shows. Example: a
                    // memo box 20 high whose lines measure 50 gets a fragment 50 high.
                    TextStyle style = element.style;
                    if (fragment.fontSizePoints > 0) {
                        style.font.sizePoints = fragment.fontSizePoints;
                    }
                    auto memo = std::make_shared<MemoLines>();
                    memo->metrics = measurer_.Lines(fragment.text, style, element.box.width);
                    memo->text = std::move(fragment.text);
                    fragment.text.clear();
                    fragment.lineCount = memo->metrics->LineCount();
                    fragment.height = std::max(element.box.height, memo->metrics->height);
                    fragment.memo = std::move(memo);
                }
                break;
            case ElementKind::BarCode:
                fragment.text = element.fieldSlot >= 0 ? std::string(FieldValue(element.fieldSlot))
                                                       : element.text;
                break;
            case ElementKind::Image: {
                // Overrides are keyed by the element's source; without one the template's picture
                // is used.
                auto replaced = pictures_.find(element.source);
                fragment.picture = replaced != pictures_.end() ? replaced->second : element.picture;
                break;
            }
            case ElementKind::Subreport:
                fragment.flow = BuildFlow(*element.subreport);
                fragment.range = fragment.flow->Whole();
                // In a fixed band the whole range is passed through Limit with the box's design
                // height, and the fragment keeps that height; in a stretching band the fragment
                // takes the height of every row.
                if (!band.stretch) {
                    fragment.range = fragment.flow->Limit(fragment.range, element.box.height);
                } else {
                    fragment.height = fragment.range.height;
                }
                break;
            default:
                break;
        }
    }
    double height = band.height;
    // Without shifts, fragments keep their design tops and the band its design height, whatever
    // its fragments grew to.
    if (band.hasShifts) {
        std::vector<ShiftItem> shifts(fragments.size());
        for (std::size_t index = 0; index < fragments.size(); ++index) {
            const CompiledElement& element = band.elements[index];
            shifts[index] = {element.box.y, element.box.height, fragments[index].height,
                             element.anchor};
        }
        std::vector<double> tops = ShiftResolver::Resolve(shifts);
        double growth = 0;
        for (std::size_t index = 0; index < fragments.size(); ++index) {
            fragments[index].top = tops[index];
            // Growth is the furthest any non-rule element now ends below its design bottom. It
            // starts at zero, so the band never gets shorter. Example: a memo designed at 10 with
            // height 20 that grew to 50 ends 30 lower, so a stretching band of 60 becomes 90.
            if (!band.elements[index].followsBand) {
                growth =
                    std::max(growth, tops[index] + fragments[index].height -
                                         (shifts[index].designTop + shifts[index].designHeight));
            }
        }
        if (band.stretch) {
            height += growth;
        }
    }
    return BandBox(std::move(fragments), height, band.stretch);
}

}  // namespace trevolan::report
