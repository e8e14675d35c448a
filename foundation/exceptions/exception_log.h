#pragma once

#include <string>

namespace trevolan {

// "nfe_exception.log" in the program folder; when that folder cannot be written,
// $XDG_STATE_HOME/trevolan/nfe_exception.log (default ~/.local/state/trevolan/).
std::string ExceptionLogFileName();

// Appends line and CR LF to fileName under the process-wide log lock, in one write so that
// processes appending at the same time never interleave. Raises EvlxLogException
// "Não foi possível gravar o log no arquivo %s." when the file cannot be opened or written; a
// record that did not go in whole leaves nothing of itself (a file made for it is removed, a
// file it was appended to is cut back to its former length).
void AppendLogLine(const std::string& line, const std::string& fileName);

// "dd/mm/YYYY hh:MM:ss:zzz" of the current local time.
std::string LogTimestamp();

}  // namespace trevolan
