#pragma once

#include <memory>

class QApplication;
class QIcon;
class QLocale;
class QTranslator;

namespace trevolan::report::gui {

// The Qt application the windows need. Programs create their own; for hosts that have none (the
// shared library called from a program without Qt) one is made on first need and kept until the
// process ends, since Qt allows only one per process.
class GuiApplication {
public:
    // True when windows can be shown: a Qt GUI application runs, or a display is there to start
    // one.
    static bool DisplayAvailable();
    // The running QApplication or a new one, with Qt's own texts (buttons, file dialogs) in the
    // user's language; nullptr when there is no display, or when the host runs a Qt application
    // without windows.
    static QApplication* Ensure();
    // The icon of the engine's windows.
    static QIcon WindowIcon();
    // Qt's own texts for the locale's language, Portuguese (Brazil) when Qt has none for it;
    // nullptr when not even that is installed.
    static std::unique_ptr<QTranslator> QtTranslation(const QLocale& locale);

private:
    // Qt's texts for the user's locale, once per application.
    static void InstallTranslations(QApplication& application);
};

}  // namespace trevolan::report::gui
