/*
 * Runs the action and turns a caught failure into one box of the chosen kind. EAbort is caught
 * first and dropped, the program's Exception shows its Message, and any other std::exception shows
 * what().
 */
#include "viewer/gui/action_guard.h"

#include <exception>
#include <string>

#include "platform/exception.h"
#include "platform/user_interface.h"

namespace trevolan::viewer {

namespace {

void Show(FailureBox box, const std::string& message) {
    if (box == FailureBox::Information) {
        CurrentUserInterface().ShowInformation(message);
    } else {
        CurrentUserInterface().ShowError(message);
    }
}

}  // namespace

void RunGuarded(const std::function<void()>& action, FailureBox box) {
    try {
        action();
    } catch (const EAbort&) {
    } catch (const Exception& failure) {
        Show(box, failure.Message());
    } catch (const std::exception& failure) {
        Show(box, failure.what());
    }
}

}  // namespace trevolan::viewer
