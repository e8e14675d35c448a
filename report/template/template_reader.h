#pragma once

#include <functional>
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
    // The same, with the file's bytes read through readBytes (which raises Exception when it
    // cannot read them).
    static ReportTemplate ReadFile(const std::string& path,
                                   const std::function<std::string(const std::string&)>& readBytes);
    // sourceName names the template in error messages.
    static ReportTemplate ReadText(std::string_view bytes, const std::string& sourceName);
};

}  // namespace trevolan::report
