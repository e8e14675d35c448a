#pragma once

#include <chrono>

#include "platform/user_interface.h"
#include "report/front_end.h"
#include "report/output/printer_device.h"

namespace trevolan {

// The windows the library may open (preview, designer, print and folder dialogs) and the wait
// that keeps a host's window events flowing. They live in a Qt plug-in beside the library, which
// is loaded only when a window is about to open or the host already runs Qt, so an export or a
// print to a named printer never maps Qt.
class LibraryWindows {
public:
    virtual ~LibraryWindows() = default;
    // A display to open windows on, or a host whose Qt application can show them.
    virtual bool DisplayAvailable() = 0;
    // Waits for the duration while the host's window events are processed.
    virtual void Wait(std::chrono::milliseconds duration) = 0;
    virtual report::FrontEnd& FrontEnd() = 0;
    virtual report::PrintDialog& PrintDialog() = 0;
    virtual trevolan::UserInterface& UserInterface() = 0;
};

// The plug-in's file name, looked up in the folder of libtrevolan.so, and its one exported
// function: `extern "C" LibraryWindows* TrevolanLibraryWindows()`, an object that lives until the
// process ends.
inline constexpr char kLibraryWindowsPlugin[] = "libtrevolan_windows.so";
inline constexpr char kLibraryWindowsEntry[] = "TrevolanLibraryWindows";

}  // namespace trevolan
