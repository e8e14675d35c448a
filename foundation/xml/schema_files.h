#pragma once

#include <string>
#include <vector>

#include "platform/file_version_cache.h"

namespace trevolan {

// The local file a schema location names once resolved against its base ("" for none): a path
// or a file: address, unescaped. "" for another scheme (http:, ftp:, ...), a relative result,
// a file that is missing or not regular, or one outside every allowed folder (absolute, with or
// without a trailing "/"). The result is the file's canonical path.
std::string AllowedSchemaFile(const std::string& location, const std::string& base,
                              const std::vector<std::string>& allowedFolders);

// Reads the schema files and, recursively, every file they include, import or redefine, through
// sources, so that what is compiled from them can be kept while none of them changes. Each file
// is parsed on its own with the library's safe options before the schema compiler reads it: a
// location must name a local file inside allowedFolders, and no file may declare an external
// entity (the schema compiler substitutes entities). This is what keeps schema compiling
// inside its folders and off the network, without touching the process's entity loader.
// Raises XmlLibraryError "could not read schema <file>: <reason>".
void ReadSchemaFiles(const std::vector<std::string>& files,
                     const std::vector<std::string>& allowedFolders,
                     FileVersionCache::Sources& sources);

}  // namespace trevolan
