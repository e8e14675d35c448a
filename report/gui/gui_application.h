#pragma once

class QApplication;

namespace trevolan::report::gui {

// The Qt application the windows need. Programs create their own; for hosts that have none (the
// shared library called from a program without Qt) one is made on first need and kept until the
// process ends, since Qt allows only one per process.
class GuiApplication {
public:
    // True when windows can be shown: a Qt GUI application runs, or a display is there to start
    // one.
    static bool DisplayAvailable();
    // The running QApplication or a new one; nullptr when there is no display, or when the host
    // runs a Qt application without windows.
    static QApplication* Ensure();
};

}  // namespace trevolan::report::gui
