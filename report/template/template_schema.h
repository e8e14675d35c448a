#pragma once

#include <string>

typedef struct _xmlDoc xmlDoc;

namespace trevolan::report {

// The XSD that report template files follow. It is built into the program and parsed once, on
// first use, for the life of the process.
class TemplateSchema {
public:
    // The namespace of the root element "Report".
    static const char* Namespace();
    // Parses the schema now, if no one has yet, so that a later check starts at once.
    static void Prepare();
    // The first schema violation with its line, or "" when the document follows the schema.
    static std::string Check(xmlDoc* document);
};

}  // namespace trevolan::report
