/*
 * Holds the registered front-end in an atomic pointer, so registration and lookup on different
 * threads never see a torn value, and checks the environment for a display.
 */
#include "report/front_end.h"

#include <atomic>
#include <cstdlib>

namespace trevolan::report {

namespace {

std::atomic<FrontEnd*> registeredFrontEnd{nullptr};

}  // namespace

void RegisterFrontEnd(FrontEnd* frontEnd) { registeredFrontEnd = frontEnd; }

FrontEnd* RegisteredFrontEnd() { return registeredFrontEnd; }

bool EnvironmentNamesDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty does not count as a display.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace trevolan::report
