#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_version_cache.h"

namespace trevolan {

// A schema file as the schema compiler reaches it.
struct SchemaFile {
    // The location resolved against its base, as the compiler hands it to its reader.
    std::string address;
    // The spelling of the address the reader opens: as written, else unescaped.
    std::string path;
    // The spelling tried before path and not found, if any.
    std::vector<std::string> absent;
    // Where its links lead: what must lie inside an allowed folder.
    std::string file;
};

// The local file a schema location names once resolved against its base ("" for none): a path
// or a file: address, the first of its spellings (as written, then unescaped) that exists.
// None for another scheme (http:, ftp:, ...), a relative result, a file that is missing or not
// regular, or one outside every allowed folder (absolute, with or without a trailing "/").
std::optional<SchemaFile> LocateSchemaFile(const std::string& location, const std::string& base,
                                           const std::vector<std::string>& allowedFolders);

// The canonical path of the file LocateSchemaFile finds; "" for none.
std::string AllowedSchemaFile(const std::string& location, const std::string& base,
                              const std::vector<std::string>& allowedFolders);

// Reads the schema files (canonical paths) and, recursively, every file they include, import or
// redefine, through sources and under the names the schema compiler opens, so that what is
// compiled from them can be kept while none of them changes. Each file is parsed on its own,
// in the encoding it declares, with the library's safe options before the schema compiler
// reads it: a location must name a local file inside allowedFolders, and no file may declare an
// external entity (the schema compiler substitutes entities). This is what keeps schema
// compiling inside its folders and off the network, without touching the process's entity
// loader.
// Raises XmlLibraryError "could not read schema <file>: <reason>".
void ReadSchemaFiles(const std::vector<std::string>& files,
                     const std::vector<std::string>& allowedFolders,
                     FileVersionCache::Sources& sources);

}  // namespace trevolan
