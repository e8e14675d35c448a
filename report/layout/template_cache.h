#pragma once

#include <memory>
#include <string>

#include "report/layout/layout_template.h"
#include "report/text/text_measurer.h"

namespace trevolan::report {

// Templates read and compiled once per process and kept while their file is unchanged (as
// FileVersionCache tells it), so each output that loads the same template reuses it and a
// template replaced in any way, even with its old size and times, is read again. At most 16
// compiled templates are kept, one per file and text measurer.
class TemplateCache {
public:
    // Raises ReportError naming the path when the file cannot be read or is not a template.
    static std::shared_ptr<const CompiledTemplate> Load(const std::string& path,
                                                        const TextMeasurer& measurer);
};

}  // namespace trevolan::report
