/*
 * Validates XML documents against XSD schemas through libxml2, using either schemas registered
 * with AddSchema or the ones a document names in its xsi:schemaLocation and
 * xsi:noNamespaceSchemaLocation hints, resolved inside the schema folder. CompileMembers turns a
 * list of namespace and file pairs into one compiled schema, reused from a process-wide
 * FileVersionCache by a text key. Before compiling, it reads every file through ReadSchemaFiles so
 * that includes and imports stay inside the allowed folders. Validate and BuildErrorList first
 * call ApplySchemaCache, which picks the registered set, and then GetParseErrors, which falls back
 * to the hints when nothing is registered and collects every reason. Compiling and validating run
 * under one recursive lock, which the free functions hold across loading and validating.
 */
#include "foundation/xml/schema_validator.h"

#include <libxml/schemasInternals.h>
#include <libxml/uri.h>

#include <filesystem>
#include <mutex>

#include "foundation/xml/schema_files.h"
#include "platform/file_version_cache.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

namespace trevolan {

// Keeps a compiled schema in its owning pointer; it is shared as const through shared_ptr, so
// cache entries and validators can hold the same instance.
class CompiledSchema {
public:
    explicit CompiledSchema(XmlSchemaPtr schema) : schema_(std::move(schema)) {}

    xmlSchema* Get() const { return schema_.get(); }
    // AddSchema compares this against the URI a schema is registered under.
    std::string TargetNamespace() const { return XmlText(schema_->targetNamespace); }

private:
    XmlSchemaPtr schema_;
};

namespace {

constexpr std::string_view kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

using SchemaMember = std::pair<std::string, std::string>;  // namespace URI, absolute file

// Validation and the compiled schemas are shared by the whole process. The lock is reentrant so
// that the free routines can hold it around a validator that takes it again.
std::recursive_mutex& ValidationLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Compiled schemas by what they were made of, kept while none of their files changes. A
// compiled NF-e package takes a few megabytes, so only the few in use are kept.
FileVersionCache& CompiledSchemas() {
    static FileVersionCache schemas(8);
    return schemas;
}

// For a canonical file such as "/s/nfe.xsd" this gives "/s".
std::string FolderOf(const std::string& file) {
    return std::filesystem::path(file).parent_path().string();
}

// Only &, < and " are escaped, because the values go into double-quoted attributes of the wrapper
// schema; for example "a&b.xsd" becomes "a&amp;b.xsd". A > or ' is legal there as it stands.
std::string EscapeAttribute(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A null parser means context creation failed, so there is no library report to attach. Otherwise
// the parser's structured errors go to the collector, and CheckXml turns a null result into an
// error carrying them. what names the file, or the cache key for a wrapper schema.
XmlSchemaPtr Compile(xmlSchemaParserCtxt* parser, std::string_view what) {
    if (parser == nullptr) throw XmlLibraryError(Format("could not read schema %s", {what}));
    XmlErrorCollector errors;
    const XmlErrorScope collecting(&errors);
    xmlSchemaSetParserStructuredErrors(parser, XmlErrorCollector::Receive, &errors);
    XmlSchemaPtr schema(xmlSchemaParse(parser));
    CheckXml(schema != nullptr, Format("could not read schema %s", {what}), errors);
    return schema;
}

// One schema file, or several joined by a schema that imports (or, without a namespace,
// includes) each of them. Includes and imports may read only files inside allowedFolders or
// the members' own folders.
std::shared_ptr<const CompiledSchema> CompileMembers(const std::vector<SchemaMember>& members,
                                                     std::vector<std::string> allowedFolders) {
    // Example: member ("urn:a", "/s/a.xsd") with allowed {"/s"} gives "urn:a\t/s/a.xsd\n/s\n/s\n",
    // since the member's own folder is appended as well. The same members in another order give a
    // different key and a separate cache entry.
    std::string key;
    std::vector<std::string> files;
    for (const auto& [uri, file] : members) {
        key += uri + '\t' + file + '\n';
        files.push_back(file);
        // Lets includes and imports that sit next to the member file be read, even when it lies
        // outside the schema folder.
        allowedFolders.push_back(FolderOf(file));
    }
    for (const std::string& folder : allowedFolders) key += folder + '\n';

    // ReadSchemaFiles runs inside the builder, before anything is compiled, so every reachable
    // file is checked against allowedFolders and recorded in sources. A file it refuses raises
    // before the compiler opens anything.
    return CompiledSchemas().Get<CompiledSchema>(key, [&](FileVersionCache::Sources& sources) {
        ReadSchemaFiles(files, allowedFolders, sources);
        XmlSchemaPtr schema;
        // A single file is compiled from its own path with no wrapper, so the result keeps that
        // file's targetNamespace, which AddSchema then checks.
        if (members.size() == 1) {
            const std::string& file = files.front();
            schema =
                Compile(XmlSchemaParserCtxtPtr(xmlSchemaNewParserCtxt(file.c_str())).get(), file);
        } else {
            // The wrapper declares no targetNamespace. A member without a namespace is included,
            // and every other member is imported under its URI.
            std::string text = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
            for (const auto& [uri, file] : members) {
                text += uri.empty()
                            ? "<xs:include schemaLocation=\"" + EscapeAttribute(file) + "\"/>"
                            : "<xs:import namespace=\"" + EscapeAttribute(uri) +
                                  "\" schemaLocation=\"" + EscapeAttribute(file) + "\"/>";
            }
            text += "</xs:schema>";
            XmlSchemaParserCtxtPtr parser(
                xmlSchemaNewMemParserCtxt(text.c_str(), static_cast<int>(text.size())));
            schema = Compile(parser.get(), key);
        }
        return std::make_shared<const CompiledSchema>(std::move(schema));
    });
}

// Declares nothing, so validating against it reports that the root has no declaration, as the
// library does for a document whose schemas cannot be found.
std::shared_ptr<const CompiledSchema> EmptySchema() {
    // The function-local static is built once, on the first call, and every later call returns the
    // same compiled schema.
    static const std::shared_ptr<const CompiledSchema> empty = [] {
        constexpr std::string_view kText =
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>";
        XmlSchemaParserCtxtPtr parser(
            xmlSchemaNewMemParserCtxt(kText.data(), static_cast<int>(kText.size())));
        return std::make_shared<const CompiledSchema>(Compile(parser.get(), "(empty)"));
    }();
    return empty;
}

// namespaceUri is "" for a noNamespaceSchemaLocation hint.
struct SchemaHint {
    std::string namespaceUri;
    std::string location;
};

// Every xsi:schemaLocation pair and xsi:noNamespaceSchemaLocation in document order; the first
// location named for a namespace wins.
std::vector<SchemaHint> CollectHints(xmlNode* root) {
    std::vector<SchemaHint> hints;
    // A namespace that is already present is skipped, so a later hint never replaces an earlier
    // one. The empty namespace is treated the same way.
    const auto add = [&](std::string uri, std::string location) {
        for (const SchemaHint& hint : hints) {
            if (hint.namespaceUri == uri) return;
        }
        hints.push_back({std::move(uri), std::move(location)});
    };
    // The lambda takes itself as a parameter so it can recurse. It walks siblings in a loop and
    // descends into children, which gives document order. Recursion depth equals element nesting
    // depth.
    const auto visit = [&](auto& self, xmlNode* node) -> void {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            for (xmlAttr* attribute = node->properties; attribute != nullptr;
                 attribute = attribute->next) {
                // The attribute is matched by its namespace URI, whatever prefix the document
                // binds to it.
                if (attribute->ns == nullptr ||
                    XmlText(attribute->ns->href) != kSchemaInstanceNamespace) {
                    continue;
                }
                const std::string name = XmlText(attribute->name);
                XmlCharPtr value(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute)));
                const std::string text = XmlText(value.get());
                if (name == "noNamespaceSchemaLocation") {
                    add("", text);
                } else if (name == "schemaLocation") {
                    std::vector<std::string> tokens;
                    std::size_t position = 0;
                    // Every byte up to ' ' counts as a separator. For example, "urn:a
                    // a.xsd\nurn:b b.xsd" yields four tokens, which form two pairs.
                    while (position < text.size()) {
                        while (position < text.size() &&
                               static_cast<unsigned char>(text[position]) <= ' ') {
                            ++position;
                        }
                        std::size_t end = position;
                        while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') {
                            ++end;
                        }
                        if (end > position) tokens.push_back(text.substr(position, end - position));
                        position = end;
                    }
                    // An unpaired last token is dropped: with three tokens, only tokens 0 and 1
                    // form a hint.
                    for (std::size_t index = 0; index + 1 < tokens.size(); index += 2) {
                        add(tokens[index], tokens[index + 1]);
                    }
                }
            }
            self(self, node->children);
        }
    };
    visit(visit, root);
    return hints;
}

// The file a location hint names inside the schema folder, relative hints taken from that
// folder; "" for an address that is not a local file, or a file that is missing or outside.
std::string ResolveHint(const std::string& location, const std::string& schemaFolder) {
    // The trailing "/" makes relative hints resolve inside the folder. "a.xsd" against "/s/" gives
    // "/s/a.xsd", while against "/s" it would give "/a.xsd".
    XmlCharPtr folderAddress(xmlPathToURI(XmlChars(schemaFolder + "/")));
    return AllowedSchemaFile(location, XmlText(folderAddress.get()), {schemaFolder});
}

std::string FirstReason(const std::vector<std::string>& errors) {
    return errors.empty() ? std::string() : errors.front();
}

}  // namespace

// The message names only the first reason, and the full list stays available through Errors().
SchemaValidationError::SchemaValidationError(std::vector<std::string> errors)
    : EvlxException(Origin{"EvlxException", false},
                    "O arquivo contém 1 ou mais erros no de validação de esquema %s",
                    {FirstReason(errors)}),
      errors_(std::move(errors)) {}

TvlxSchemaValidator::TvlxSchemaValidator() = default;

TvlxSchemaValidator::TvlxSchemaValidator(std::shared_ptr<State> state)
    : TvlxCustomXML(std::move(state)) {}

std::unique_ptr<TvlxSchemaValidator> TvlxSchemaValidator::CreateAttached(
    TvlxCustomXML& aXMLDocument) {
    // Built with new because the state constructor is private, out of make_unique's reach. Both
    // wrappers then share one State, and so one document.
    return std::unique_ptr<TvlxSchemaValidator>(
        new TvlxSchemaValidator(aXMLDocument.SharedState()));
}

void TvlxSchemaValidator::SetSchemaFolder(const std::string& value) {
    const std::string resolved = ResolvePath(value);
    std::error_code error;
    // An empty resolved path or anything that is not a directory is rejected before
    // canonicalising.
    if (resolved.empty() || !std::filesystem::is_directory(resolved, error)) {
        throw EvlxException::CreateFmt("Invalid Schema Folder %s. Directory doesn´t exist.",
                                       {value});
    }
    std::string folder = std::filesystem::canonical(resolved, error).string();
    // If canonicalisation fails, the resolved path is kept as it is.
    if (error) folder = resolved;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    schemaFolder_ = folder;
}

void TvlxSchemaValidator::AddSchema(const std::string& aURI, const std::string& aFileName) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(ResolvePath(aFileName), error);
    // canonical fails for a missing file, and directories fail the regular-file test, so both
    // report "file not found".
    if (error || !std::filesystem::is_regular_file(file, error)) {
        throw XmlLibraryError(Format("could not read schema %s: file not found", {aFileName}));
    }
    std::vector<std::string> allowed;
    if (!schemaFolder_.empty()) allowed.push_back(schemaFolder_);

    // The compiled-schema cache is process-wide, so compiling needs the lock.
    std::lock_guard lock(ValidationLock());
    const auto compiled = CompileMembers({{aURI, file.string()}}, allowed);
    // A schema cache refuses a schema registered under a namespace it does not declare.
    if (compiled->TargetNamespace() != aURI) {
        throw XmlLibraryError(Format("the targetNamespace \"%s\" of schema %s is not \"%s\"",
                                     {compiled->TargetNamespace(), aFileName, aURI}));
    }
    // Re-adding a URI removes its old entry and appends the new one at the end. That order feeds
    // both the cache key and the order of imports in the wrapper.
    std::erase_if(schemaCache_, [&](const auto& member) { return member.first == aURI; });
    schemaCache_.emplace_back(aURI, file.string());
}

void TvlxSchemaValidator::ApplySchemaCache() {
    // With nothing registered, clearing appliedSchema_ makes GetParseErrors use the document's own
    // hints.
    if (schemaCache_.empty()) {
        appliedSchema_.reset();
        return;
    }
    std::vector<std::string> allowed;
    if (!schemaFolder_.empty()) allowed.push_back(schemaFolder_);
    std::lock_guard lock(ValidationLock());
    // Runs before every validation, so a set whose files changed is compiled again by the cache.
    appliedSchema_ = CompileMembers(schemaCache_, allowed);
}

std::vector<std::string> TvlxSchemaValidator::GetParseErrors() {
    std::lock_guard lock(ValidationLock());
    const SharedXmlDoc& document = Document();
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr) {
        return {"Validate failed because the document does not contain exactly one root node."};
    }

    std::vector<std::string> reasons;
    // A copy, so the schema stays alive for this validation even if another call replaces
    // appliedSchema_.
    std::shared_ptr<const CompiledSchema> schema = appliedSchema_;
    if (!schema) {
        std::string folder = schemaFolder_;
        if (folder.empty()) {
            std::error_code error;
            // Any error from weakly_canonical is ignored, and whatever path it returned is used.
            folder = std::filesystem::weakly_canonical(ProgramFolder(), error).string();
            if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        }
        std::vector<SchemaMember> members;
        for (const SchemaHint& hint : CollectHints(root)) {
            // A hint that cannot be resolved adds a reason, but validation still goes ahead
            // against the hints that did resolve.
            const std::string file = ResolveHint(hint.location, folder);
            if (file.empty()) {
                reasons.push_back(
                    Format("Failed to locate a schema at location '%s' in the schema folder %s.",
                           {hint.location, folder}));
            } else {
                members.emplace_back(hint.namespaceUri, file);
            }
        }
        // With no usable hint, validation uses EmptySchema, so the root is still reported as
        // undeclared after the location reasons.
        schema = members.empty() ? EmptySchema() : CompileMembers(members, {folder});
    }

    const XmlErrorScope quiet;
    XmlSchemaValidCtxtPtr context(xmlSchemaNewValidCtxt(schema->Get()));
    if (!context) throw XmlLibraryError("could not create a schema validation context");
    XmlErrorCollector errors;
    xmlSchemaSetValidStructuredErrors(context.get(), XmlErrorCollector::Receive, &errors);
    const int result = xmlSchemaValidateDoc(context.get(), document.get());
    for (const XmlErrorEntry& entry : errors.Errors()) reasons.push_back(entry.message);
    // A negative result is a library failure. It raises only when no reason has been gathered;
    // reasons already collected from unresolved hints are returned instead.
    if (result < 0 && reasons.empty()) ThrowXmlLibraryError("could not validate xml", errors);
    return reasons;
}

std::string TvlxSchemaValidator::Validate() {
    ApplySchemaCache();
    std::string text;
    // Reasons are concatenated with no separator.
    for (const std::string& reason : GetParseErrors()) text += reason;
    return text;
}

void TvlxSchemaValidator::BuildErrorList(StringList* aSList) {
    ApplySchemaCache();
    // Validation runs even when aSList is null; the reasons are then discarded.
    const std::vector<std::string> reasons = GetParseErrors();
    if (aSList == nullptr) return;
    for (const std::string& reason : reasons) aSList->Add(reason);
}

namespace {

// Runs with the validation lock held by the caller, which releases it on every path.
std::string LoadAndValidate(TvlxSchemaValidator& validator, std::string_view xml) {
    StringList errors;
    // A text that does not parse raises from SetXml before any validation happens.
    validator.SetXml(xml);
    validator.BuildErrorList(&errors);
    // Lines() carries every reason, so the exception keeps the whole list.
    if (errors.Count() > 0) throw SchemaValidationError(errors.Lines());
    return errors.Text();
}

}  // namespace

std::string ValidateXmlInSchemaFolder(std::string_view xml, const std::string& schemaFolder) {
    TvlxSchemaValidator validator;
    // The lock is taken after the validator is constructed and held through configuration, loading
    // and validation. Being recursive, it lets AddSchema, ApplySchemaCache and GetParseErrors take
    // it again.
    std::lock_guard lock(ValidationLock());
    validator.SetSchemaFolder(schemaFolder);
    return LoadAndValidate(validator, xml);
}

std::string ValidateXmlWithSchema(std::string_view xml, const std::string& namespaceUri,
                                  const std::string& schemaFileName) {
    const std::string file = ResolvePath(schemaFileName);
    std::error_code error;
    // The file is checked before the URI, so a missing file raises even when the URI is empty as
    // well.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        throw EvlxFileNotFoundException::CreateFmt("Arquivo de esquema: %s não encontrado.",
                                                   {schemaFileName});
    }
    if (namespaceUri.empty()) {
        throw EvlxCheckParams("URI deve ser informado para realizar a validação de Esquema");
    }
    TvlxSchemaValidator validator;
    std::lock_guard lock(ValidationLock());
    validator.SetSchemaFolder(ExtractFilePath(file));
    validator.AddSchema(namespaceUri, file);
    return LoadAndValidate(validator, xml);
}

}  // namespace trevolan
