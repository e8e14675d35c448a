#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_document.h"
#include "platform/string_list.h"

namespace trevolan {

// A schema file, or a set of them, read and compiled once (defined with the validator).
class CompiledSchema;

// A failed schema validation: an EvlxException (class name "EvlxException", not logged) whose
// message names the first reason, carrying every reason in document order so that callers can
// show the whole list after catching it.
class SchemaValidationError : public EvlxException {
public:
    explicit SchemaValidationError(std::vector<std::string> errors);
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    std::vector<std::string> errors_;
};

// Validates its document against XSD schemas: the ones added to it, or, when none were added,
// the ones the document names itself (xsi:schemaLocation hints), looked up in the schema
// folder. The process's current folder is never changed: hints resolve against the schema
// folder, and schema includes, imports and hints may read only local files inside the schema
// folder (or the added schema's own folder), which is checked before the schemas are compiled.
// The eight most recently used compiled schema sets are kept and reused while none of their
// files, included and imported ones too, changes; validation is guarded by the process-wide
// validation lock.
class TvlxSchemaValidator : public TvlxCustomXML {
public:
    TvlxSchemaValidator();
    // A validator over the document of another wrapper; a load through either shows in both.
    static std::unique_ptr<TvlxSchemaValidator> CreateAttached(TvlxCustomXML& aXMLDocument);

    // The full path without a trailing "/". A relative value is taken from the program folder.
    // Raises EvlxException "Invalid Schema Folder %s. Directory doesn´t exist." for a value that
    // names no folder.
    const std::string& GetSchemaFolder() const { return schemaFolder_; }
    void SetSchemaFolder(const std::string& value);

    // Reads and compiles the schema file now (a relative name is taken from the program folder)
    // and keeps it for validation under aURI. A file that cannot be read or compiled, or whose
    // targetNamespace is not aURI, raises XmlLibraryError.
    void AddSchema(const std::string& aURI, const std::string& aFileName);

    // Every reason joined without separator; "" when the document is valid.
    std::string Validate();
    // Adds every reason to aSList (when given) as one line each, in document order.
    void BuildErrorList(StringList* aSList);

private:
    explicit TvlxSchemaValidator(std::shared_ptr<State> state);

    void ApplySchemaCache();
    std::vector<std::string> GetParseErrors();

    std::string schemaFolder_;
    // Namespace URI and absolute file of each added schema, one per namespace.
    std::vector<std::pair<std::string, std::string>> schemaCache_;
    std::shared_ptr<const CompiledSchema> appliedSchema_;
};

// Validates xml against the schemas it names, looked up in schemaFolder, under the validation
// lock. Raises SchemaValidationError "O arquivo contém 1 ou mais erros no de validação de
// esquema <first reason>" carrying every reason; returns "" when valid.
std::string ValidateXmlInSchemaFolder(std::string_view xml, const std::string& schemaFolder);

// Validates xml against one schema file registered under namespaceUri, with the file's folder
// as schema folder. Raises EvlxFileNotFoundException "Arquivo de esquema: %s não encontrado."
// for a missing file, then EvlxCheckParams "URI deve ser informado para realizar a validação de
// Esquema" for an empty URI, both before taking the lock; otherwise as above.
std::string ValidateXmlWithSchema(std::string_view xml, const std::string& namespaceUri,
                                  const std::string& schemaFileName);

}  // namespace trevolan
