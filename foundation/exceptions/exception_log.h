#pragma once

#include <string>

namespace trevolan {

// Where the exception log goes: "nfe_exception.log" in the program folder where it can be
// written and no link or file of another user is planted at that name; else in "trevolan/"
// under $XDG_STATE_HOME, then under $HOME/.local/state, or without HOME under the home the
// password database gives: the first whose "trevolan/" folder is the process's own and closed to
// everyone outside its group (created 0700 when missing). When no place passes, the last place
// tried.
std::string ExceptionLogFileName();

// Appends line and CR LF to the exception log at the place ExceptionLogFileName gives, and
// returns that file. In a state folder the file is made 0600, never opened through a link, and
// written only when it is the user's own regular file with no other name; in the program folder
// it is made 0644 less the umask, and a link there is followed as WritePath allows. Raises
// EvlxLogException "Não foi possível gravar o log no arquivo %s." when no place passes or the
// line cannot be written.
std::string AppendExceptionLogLine(const std::string& line);

// Appends line and CR LF to fileName under the process-wide log lock, in one write so that
// processes appending at the same time never interleave. The file is reached as WritePath
// allows: another user's link or file in a shared folder is refused, and the name itself is
// opened without following a link laid there after the check. Raises EvlxLogException
// "Não foi possível gravar o log no arquivo %s." when the file cannot be opened or written; a
// record that did not go in whole leaves nothing of itself (a file made for it is removed, a
// file it was appended to is cut back to its former length).
void AppendLogLine(const std::string& line, const std::string& fileName);

// "dd/mm/YYYY hh:MM:ss:zzz" of the current local time.
std::string LogTimestamp();

}  // namespace trevolan
