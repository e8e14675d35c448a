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
    // The running QApplication or a new one, with Qt's own texts (buttons, file dialogs) in
    // Portuguese, and in a new one Portuguese as Qt's locale too; nullptr when there is no
    // display, or when the host runs a Qt application without windows.
    static QApplication* Ensure();
    // Brazilian Portuguese, the language of every window. A program that makes its own
    // QApplication sets it as Qt's default locale, so that Qt's dialogs name file kinds and
    // write dates in it; in a host's application the locale stays the host's choice.
    static QLocale Portuguese();
    // The icon of the engine's windows.
    static QIcon WindowIcon();
    // Qt's own texts in Portuguese (Brazil), whatever the user's locale: every other text of the
    // windows is Portuguese. nullptr when Qt's translations are not installed.
    static std::unique_ptr<QTranslator> QtTranslation();

private:
    // Qt's Portuguese texts, with the few its translation lacks, once per application.
    static void InstallTranslations(QApplication& application);
};

}  // namespace trevolan::report::gui
