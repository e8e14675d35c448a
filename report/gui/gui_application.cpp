#include "report/gui/gui_application.h"

#include <QApplication>

#include <cstdlib>

namespace trevolan::report::gui {

namespace {

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool GuiApplication::DisplayAvailable() {
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    }
    return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
           EnvironmentSet("WAYLAND_DISPLAY");
}

QApplication* GuiApplication::Ensure() {
    if (QCoreApplication::instance() != nullptr) {
        return qobject_cast<QApplication*>(QCoreApplication::instance());
    }
    if (!DisplayAvailable()) {
        return nullptr;
    }
    // QApplication keeps references to its arguments for its whole life.
    static int argumentCount = 1;
    static char programName[] = "trevolan";
    static char* arguments[] = {programName, nullptr};
    // Never destroyed: the host may call again at any time until the process ends.
    return new QApplication(argumentCount, arguments);
}

}  // namespace trevolan::report::gui
