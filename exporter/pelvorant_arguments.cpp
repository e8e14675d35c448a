/*
 * Reads the arguments in one pass. "-P" and "-L" take the rest of their own argument or the next
 * one. Anything else ending in ".xml" replaces the file, so the last one wins.
 */
#include "exporter/pelvorant_arguments.h"

#include "platform/paths.h"

namespace trevolan {
namespace {

bool HasXmlExtension(const std::string& argument) {
    // Only the last dot counts: "nota.xml.bak" is not a file argument.
    const std::size_t dot = argument.rfind('.');
    return dot != std::string::npos && argument.compare(dot, std::string::npos, ".xml") == 0;
}

}  // namespace

PelvorantArguments ParsePelvorantArguments(const std::vector<std::string>& arguments) {
    PelvorantArguments parsed;
    parsed.help = arguments.empty() || arguments.front() == "-help";
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        std::string* option = nullptr;
        if (argument.starts_with("-P")) option = &parsed.exportFolder;
        if (argument.starts_with("-L")) option = &parsed.layout;
        if (option == nullptr) {
            // The comparison is case-sensitive: "NOTA.XML" is ignored.
            if (HasXmlExtension(argument)) parsed.file = NormalizeSeparators(argument);
        } else if (argument.size() > 2) {
            *option = argument.substr(2);
        } else if (index + 1 < arguments.size()) {
            *option = arguments[++index];
        }
    }
    // Normalized here, once, since -P may be given more than once and only its last value stays.
    parsed.exportFolder = NormalizeSeparators(parsed.exportFolder);
    return parsed;
}

}  // namespace trevolan
