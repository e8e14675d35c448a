#pragma once

#include <string>
#include <vector>

namespace trevolan {

// What pelvorant's command line asks for.
struct PelvorantArguments {
    // The help text: no argument at all, or "-help" as the first one.
    bool help = false;
    // The last argument ending in ".xml" (in lower case); empty when there is none.
    std::string file;
    // The value of "-P"; empty when not given.
    std::string exportFolder;
    // The value of "-L"; "Padrao" when not given.
    std::string layout = "Padrao";
};

// Reads the arguments after the program's own path. "-P" and "-L" take the next argument, or the
// rest of their own ("-Pnfe/"); a value taken by an option is never the file, nor is an argument
// starting with "-P" or "-L". An option with nothing after it is ignored, as is anything else not
// ending in ".xml". A "\" in the file or the
// folder is a folder separator.
PelvorantArguments ParsePelvorantArguments(const std::vector<std::string>& arguments);

}  // namespace trevolan
