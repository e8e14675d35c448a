#pragma once

#include <memory>
#include <string>

#include "report/layout/layout_template.h"
#include "report/text/text_measurer.h"

namespace trevolan::report {

// Templates read and compiled once per process: a file is read again only when its size or
// modification time changed, so each output that loads the same template reuses it.
class TemplateCache {
public:
    // Raises ReportError naming the path when the file cannot be read or is not a template.
    static std::shared_ptr<const CompiledTemplate> Load(const std::string& path,
                                                        const TextMeasurer& measurer);
};

}  // namespace trevolan::report
