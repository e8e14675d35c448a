#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace trevolan {

// Exit codes of pelvorant, so scripts can tell a failed export from a wrong command line.
enum PelvorantExitCode : int {
    kPelvorantDone = 0,          // exported, or the help shown
    kPelvorantExportFailed = 1,  // the invoice was refused, a template is missing, the PDF failed
    kPelvorantUsageError = 2,    // no ".xml" argument, no such file, no such export folder
};

// Exports the DANFE of the NF-e file named on the command line (arguments after the program's
// own path) as a PDF: into the -P folder, else the file's folder, else the program folder.
// Messages go to out, one per line; message boxes of the data module print through the
// process's user-interface services (the console prints them too). Never opens a window.
int RunPelvorant(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace trevolan
