#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/document/document.h"
#include "report/layout/layout_band_filler.h"
#include "report/layout/layout_template.h"
#include "report/template/pipeline_set.h"

namespace trevolan::report {

struct LayoutResult {
    std::shared_ptr<const Document> document;
    // Pipelines and fields the template reads that are not bound; they printed blank.
    std::vector<std::string> warnings;
};

// Lays a compiled template out over bound pipelines into a document: the main pipeline's records
// run through the groups, bands stretch and break across pages, subreports follow their detail
// views, and page numbers and counts are written once every page is known. The main view's
// cursor is put back where it was.
class LayoutEngine {
public:
    static LayoutResult Render(const CompiledTemplate& compiled, const PipelineSet& pipelines,
                               const PictureOverrides& pictures,
                               std::shared_ptr<const TextMeasurer> measurer);
};

}  // namespace trevolan::report
