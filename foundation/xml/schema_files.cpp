#include "foundation/xml/schema_files.h"

#include <libxml/entities.h>
#include <libxml/uri.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <iterator>
#include <set>
#include <string_view>

#include "foundation/xml/libxml_handles.h"
#include "platform/format.h"

namespace trevolan {

namespace {

constexpr std::string_view kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

// The local paths a resolved address may name, in the order the library's file reader tries
// them: as written, then unescaped; none for another scheme (http, ftp, ...), which is never
// read.
std::vector<std::string> LocalPaths(std::string_view address) {
    constexpr std::string_view kFileScheme = "file://";
    if (address.starts_with(kFileScheme)) {
        address.remove_prefix(kFileScheme.size());
        if (address.starts_with("localhost/"))
            address.remove_prefix(std::string_view("localhost").size());
        if (!address.starts_with("/")) return {};
    } else {
        // A ":" before any "/" ends a scheme name (http:, ftp:, file: without "//", ...).
        const std::size_t colon = address.find(':');
        const std::size_t slash = address.find('/');
        if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash))
            return {};
    }
    XmlCharPtr unescaped(
        reinterpret_cast<xmlChar*>(xmlURIUnescapeString(std::string(address).c_str(), 0, nullptr)));
    std::string asUnescaped = XmlText(unescaped.get());
    if (asUnescaped == address) return {std::move(asUnescaped)};
    return {std::string(address), std::move(asUnescaped)};
}

bool IsInside(const std::filesystem::path& file, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    auto fileIt = file.begin();
    for (auto rootIt = root.begin(); rootIt != root.end(); ++rootIt, ++fileIt) {
        if (rootIt->empty()) continue;  // the empty last part of a trailing "/"
        if (fileIt == file.end() || *fileIt != *rootIt) return false;
    }
    return true;
}

// The file as the schema compiler reads it: in the encoding it declares, without network,
// entities or DTD loading, and with the address the compiler gives the document (the location
// it was read from, made canonical), against which relative locations resolve.
XmlDocPtr ParseSchemaFile(const SchemaFile& schema, const std::string& bytes) {
    const std::string& file = schema.path;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlLibraryError(Format("could not read schema %s: file too large", {file}));
    const XmlErrorScope quiet;
    XmlParserCtxtPtr context(xmlNewParserCtxt());
    if (!context) throw XmlLibraryError("could not create an XML parser");
    XmlCharPtr address(xmlCanonicPath(XmlChars(schema.address)));
    // Bytes from a file, not text already decoded: the declared encoding holds.
    constexpr int kOptions = kSafeXmlParseOptions & ~XML_PARSE_IGNORE_ENC;
    XmlDocPtr document(
        xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                          reinterpret_cast<const char*>(address.get()), nullptr, kOptions));
    if (!document || !context->wellFormed) {
        throw XmlLibraryError(
            Format("could not read schema %s: %s", {file, DescribeXmlError(&context->lastError)}));
    }
    return document;
}

// The schema compiler substitutes entities, so an external one would be read from wherever it
// points.
void RefuseExternalEntities(const std::string& file, const xmlDoc& document) {
    if (document.intSubset == nullptr) return;
    for (xmlNode* node = document.intSubset->children; node != nullptr; node = node->next) {
        if (node->type != XML_ENTITY_DECL) continue;
        const auto* entity = reinterpret_cast<const xmlEntity*>(node);
        if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
            entity->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
            entity->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
            throw XmlLibraryError(Format("could not read schema %s: external entity %s refused",
                                         {file, XmlText(entity->name)}));
        }
    }
}

bool IsSchemaElement(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           XmlText(node->ns->href) == kSchemaNamespace && XmlText(node->name) == name;
}

// The files the schema's top-level include, import and redefine elements name, resolved as the
// schema compiler resolves them: against the element's base address.
std::vector<SchemaFile> ReferencedFiles(const std::string& file, const xmlDoc& document,
                                        const std::vector<std::string>& allowedFolders) {
    std::vector<SchemaFile> files;
    const xmlNode* root = xmlDocGetRootElement(&document);
    if (root == nullptr) return files;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!IsSchemaElement(child, "include") && !IsSchemaElement(child, "import") &&
            !IsSchemaElement(child, "redefine")) {
            continue;
        }
        XmlCharPtr location(xmlGetNoNsProp(child, XmlChars("schemaLocation")));
        if (!location) continue;  // an import of a namespace without a file reads nothing
        XmlCharPtr base(xmlNodeGetBase(child->doc, child));
        std::optional<SchemaFile> referenced =
            LocateSchemaFile(XmlText(location.get()), XmlText(base.get()), allowedFolders);
        if (!referenced) {
            throw XmlLibraryError(
                Format("could not read schema %s: the location '%s' names no local file inside "
                       "the schema folder",
                       {file, XmlText(location.get())}));
        }
        files.push_back(std::move(*referenced));
    }
    return files;
}

}  // namespace

std::optional<SchemaFile> LocateSchemaFile(const std::string& location, const std::string& base,
                                           const std::vector<std::string>& allowedFolders) {
    XmlCharPtr address(base.empty() ? xmlStrdup(XmlChars(location))
                                    : xmlBuildURI(XmlChars(location), XmlChars(base)));
    if (!address) return std::nullopt;
    std::vector<std::string> absent;
    for (std::string& path : LocalPaths(XmlText(address.get()))) {
        if (!path.starts_with('/')) return std::nullopt;
        // The reader takes the first spelling that stat finds, links followed.
        struct stat found {};
        if (::stat(path.c_str(), &found) != 0) {
            absent.push_back(std::move(path));
            continue;
        }
        if (!S_ISREG(found.st_mode)) return std::nullopt;
        std::error_code error;
        const std::filesystem::path file = std::filesystem::canonical(path, error);
        if (error) return std::nullopt;
        for (const std::string& folder : allowedFolders) {
            if (IsInside(file, folder))
                return SchemaFile{XmlText(address.get()), std::move(path), std::move(absent),
                                  file.string()};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string AllowedSchemaFile(const std::string& location, const std::string& base,
                              const std::vector<std::string>& allowedFolders) {
    const std::optional<SchemaFile> found = LocateSchemaFile(location, base, allowedFolders);
    return found ? found->file : std::string();
}

void ReadSchemaFiles(const std::vector<std::string>& files,
                     const std::vector<std::string>& allowedFolders,
                     FileVersionCache::Sources& sources) {
    // The compiler reads a schema once per address it is named by.
    std::set<std::string> seen;
    std::vector<SchemaFile> pending;
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        pending.push_back({*file, *file, {}, *file});
    while (!pending.empty()) {
        const SchemaFile schema = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(schema.address).second) continue;
        // Read and stamped under the name the compiler opens, so that a link switched to
        // another file shows as a change, as does a file appearing under a name it tries first.
        for (const std::string& path : schema.absent) sources.NoteAbsent(path);
        std::string bytes;
        try {
            bytes = sources.Read(schema.path);
        } catch (const Exception& error) {
            throw XmlLibraryError(
                Format("could not read schema %s: %s", {schema.path, error.Message()}));
        }
        const XmlDocPtr document = ParseSchemaFile(schema, bytes);
        RefuseExternalEntities(schema.path, *document);
        std::vector<SchemaFile> referenced =
            ReferencedFiles(schema.path, *document, allowedFolders);
        pending.insert(pending.end(), std::make_move_iterator(referenced.rbegin()),
                       std::make_move_iterator(referenced.rend()));
    }
}

}  // namespace trevolan
