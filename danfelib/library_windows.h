#pragma once

#include <chrono>

namespace trevolan {

// The windows the library may open (preview, designer, print and folder dialogs) and the wait
// that keeps a host's windows responsive. The Qt build of the library registers its
// implementation when the library is loaded; without one the library runs headless.
class LibraryWindows {
public:
    virtual ~LibraryWindows() = default;
    // Before each action: offers the windows to the report engine when they can be shown, and
    // withdraws them otherwise, so an action without display fails plainly instead of waiting
    // for a window that never comes. Opens no window and starts nothing.
    virtual void OfferWindows() = 0;
    // Waits for the duration while the host's window events are processed.
    virtual void Wait(std::chrono::milliseconds duration) = 0;
};

// The implementation stays registered for the life of the process; nullptr when there is none.
void RegisterLibraryWindows(LibraryWindows* windows);
LibraryWindows* RegisteredLibraryWindows();

}  // namespace trevolan
