#pragma once

#include <string>
#include <string_view>

#include "report/template/template_model.h"

namespace trevolan::report {

// Reads report template files (".rtm"): XML in the template namespace with a version attribute,
// checked against the template schema. The file is parsed without network access and without
// reading or substituting entities; a document type declaration is refused. Every failure raises
// ReportError naming the file.
class TemplateReader {
public:
    // The newest format version this program reads and writes.
    static constexpr int FormatVersion = 1;

    static ReportTemplate ReadFile(const std::string& path);
    // sourceName names the template in error messages.
    static ReportTemplate ReadText(std::string_view bytes, const std::string& sourceName);
};

}  // namespace trevolan::report
