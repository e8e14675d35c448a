#pragma once

#include <functional>

namespace trevolan::viewer {

// The box a failure is shown in.
enum class FailureBox { Error, Information };

// Runs a window's action so that no exception reaches Qt's event loop: a failure's message is
// shown in a box of the registered user-interface services, while the silent abort (EAbort),
// which follows a box the user has already seen, shows nothing.
void RunGuarded(const std::function<void()>& action, FailureBox box = FailureBox::Error);

}  // namespace trevolan::viewer
