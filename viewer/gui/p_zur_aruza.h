#pragma once

#include <string>
#include <vector>

namespace trevolan::viewer {

class TFrmZurAruza;
class UrlOpener;

// The start-up steps that follow the creation of the main window: the welcome flag is read and,
// when on, written back (so the key exists after the first start) and the welcome window shown
// modally; then the first argument, when there is one, names a file to open. A missing file
// shows "Arquivo não encontrado: " and the path, any other failure its message, in an
// information box; the silent abort shows nothing more.
void StartUp(TFrmZurAruza& form, UrlOpener& urlOpener, const std::string& userFolder,
             const std::vector<std::string>& arguments);

// The viewer program: the application, the report's windows, the data module and the main
// window, the start-up, then the event loop until the main window closes. Returns the exit code.
int RunZurAruza(int argc, char** argv);

}  // namespace trevolan::viewer
