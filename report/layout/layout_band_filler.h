#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dataset.h"
#include "report/layout/layout_band_box.h"
#include "report/layout/layout_template.h"
#include "report/template/pipeline_field.h"

namespace trevolan::report {

class Flow;

// Pictures put into image elements at run time, by element.
using PictureOverrides = std::unordered_map<const Element*, std::shared_ptr<const DecodedImage>>;

// Lays out bands for the records the pipelines' cursors are on: reads the fields, applies the
// display formats, measures growing memos, builds subreports over their detail views, and moves
// elements below growing ones.
class BandFiller {
public:
    // pipelines and fields are indexed by the compiled template's slots.
    BandFiller(std::vector<Dataset*> pipelines, std::vector<PipelineField> fields,
               const PictureOverrides& pictures, const TextMeasurer& measurer);

    // A band whose condition does not hold gives an empty box of no height.
    BandBox Fill(const CompiledBand& band) const;
    bool Prints(const CompiledBand& band) const;

    std::string_view FieldValue(int slot) const;
    std::string Compose(const std::vector<CompiledTextPart>& parts) const;
    // nullptr when the slot's pipeline is not bound.
    Dataset* Pipeline(int slot) const;

private:
    std::string DataText(const CompiledElement& element) const;
    // The smaller font size a shrinking element prints text at (zero: its own size fits).
    double ShrunkSize(const CompiledElement& element, const std::string& text) const;
    std::shared_ptr<const Flow> BuildFlow(const CompiledSubreport& subreport) const;

    std::vector<Dataset*> pipelines_;
    std::vector<PipelineField> fields_;
    const PictureOverrides& pictures_;
    const TextMeasurer& measurer_;
};

}  // namespace trevolan::report
