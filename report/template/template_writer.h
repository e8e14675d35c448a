#pragma once

#include <string>

#include "report/template/template_model.h"

namespace trevolan::report {

// Saves report templates in the format TemplateReader reads, at its newest version, UTF-8 and
// indented. Attributes that hold their default are left out.
class TemplateWriter {
public:
    static std::string WriteText(const ReportTemplate& reportTemplate);
    // Written under a temporary name and renamed into place; failures raise ReportError with the
    // path.
    static void WriteFile(const ReportTemplate& reportTemplate, const std::string& path);
};

}  // namespace trevolan::report
